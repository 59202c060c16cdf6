// Item lists of the project, conversation and file menus and of the side bar's "+" menu. Pure:
// everything an item does comes in through `ctx`, so node --test can check the lists.
import { conversationTitle } from './sidebar-rules.js';

// ctx: { send(msg), ask(question, value), openItems(path, isFolder), deleteProject?(path) }
export function buildProjectMenu(project, ctx) {
  const items = [
    { t: 'Новая беседа здесь', ic: 'plus', run: () => ctx.send({ type: 'shell.openProject', path: project.path }) },
    {
      // The shown name only: the folder keeps its name, so paths and the history stay as they are.
      t: 'Переименовать…', ic: 'pencil',
      run: async () => {
        const answer = await ctx.ask('Название проекта', project.name);
        const name = typeof answer === 'string' ? answer.trim() : '';
        if (name !== '' && name !== project.name) ctx.send({ type: 'shell.renameProject', path: project.path, name });
      },
    },
    { sep: true },
    ...ctx.openItems(project.path, true),
    { sep: true },
    {
      t: 'Убрать из списка', ic: 'remove', danger: true, d: 'Папка и беседы на диске останутся',
      run: () => ctx.send({ type: 'shell.removeProject', path: project.path }),
    },
  ];
  if (typeof ctx.deleteProject === 'function') {
    items.push({
      t: 'Удалить проект…', ic: 'trash', danger: true,
      d: 'Сайт, база, история — безвозвратно; папка — в Корзину',
      run: () => ctx.deleteProject(project.path),
    });
  }
  return items;
}

// where: { current: the conversation belongs to the current project, path: its project's folder }
// ctx: { send(msg), ask(question, value) → Promise<string|null>, confirm(question) → Promise<boolean> }
export function buildConversationMenu(conversation, where, ctx) {
  const { id } = conversation;
  const items = [{
    t: 'Открыть', ic: 'chat',
    run: () => ctx.send(where.current
      ? { type: 'shell.openSession', id }
      : { type: 'shell.openSession', id, path: where.path }),
  }];
  if (!where.current) return items;
  items.push(
    {
      t: 'Переименовать…', ic: 'pencil',
      run: async () => {
        const answer = await ctx.ask('Название беседы', conversation.title);
        const title = typeof answer === 'string' ? answer.trim() : '';
        if (title !== '') ctx.send({ type: 'shell.renameSession', id, title });
      },
    },
    { sep: true },
    {
      t: 'Удалить беседу', ic: 'trash', danger: true, d: 'Переписка удалится с этого компьютера',
      run: async () => {
        const question = `Удалить беседу «${conversationTitle(conversation)}»? Переписку не вернуть.`;
        if (await ctx.confirm(question)) ctx.send({ type: 'shell.deleteSession', id });
      },
    },
  );
  return items;
}

// entry: { path (project-relative, '' for the project folder), dir }
// ctx: { project, send, copy, openItems, openInEditor(rel), create(entry, kind), rename(entry),
//        remove(entry) }
export function buildFileMenu(entry, ctx) {
  const rel = typeof entry.path === 'string' ? entry.path : '';
  const isFolder = rel === '' || entry.dir === true;
  const full = ctx.project ? (rel === '' ? ctx.project : `${ctx.project}/${rel}`) : '';
  const items = [];
  if (rel !== '') {
    items.push({
      t: 'Добавить в чат', ic: 'chatAdd',
      d: isFolder ? 'Список файлов папки — в контекст задачи' : 'Содержимое файла — в контекст задачи',
      run: () => ctx.send({ type: 'shell.attachPaths', paths: [full] }),
    });
    if (!isFolder) items.push({ t: 'Открыть в редакторе', ic: 'code', run: () => ctx.openInEditor(rel) });
    items.push({ sep: true });
  }
  items.push(
    { t: 'Новый файл', ic: 'plus', run: () => ctx.create(entry, 'file') },
    { t: 'Новая папка', ic: 'folderPlus', run: () => ctx.create(entry, 'folder') },
  );
  if (full) items.push({ sep: true }, ...ctx.openItems(full, isFolder));
  if (rel !== '') {
    items.push(
      { t: 'Скопировать относительный путь', ic: 'copy', d: rel, run: () => ctx.copy(rel) },
      { sep: true },
      { t: 'Переименовать', ic: 'pencil', kbd: 'F2', run: () => ctx.rename(entry) },
      { t: 'Удалить', ic: 'trash', kbd: '⌫', danger: true, d: 'В Корзину, если получится', run: () => ctx.remove(entry) },
    );
  }
  return items;
}

// ctx: { send(msg), pickFolder() }
export function buildAddMenu(ctx) {
  return [
    {
      t: 'Новый проект', ic: 'folderPlus', d: 'Папка в ~/Zezodo — по названию первой задачи',
      run: () => ctx.send({ type: 'shell.newProject' }),
    },
    { t: 'Открыть папку…', ic: 'folder', d: 'Работать в своей папке', run: () => ctx.pickFolder() },
  ];
}
