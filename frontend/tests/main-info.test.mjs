import test from 'node:test';
import assert from 'node:assert/strict';
import '../help.js';
import {
  aboutLine, acceptsUpdateInfo, downloadLine, opensWhatsNew, sectionIndex, selfUpdateLog, sizeLabel,
  systemName, updateBox,
} from '../app/info-rules.js';
import { keyLabel } from '../app/shortcut-table.js';

const { DOCS, WHATS_NEW, SHORTCUTS } = globalThis.ZezodoHelp;

test('documentation sections in order, with their titles and known block kinds', () => {
  assert.deepEqual(DOCS.map((s) => [s.id, s.title]), [
    ['start', 'Быстрый старт'],
    ['projects', 'Проекты и беседы'],
    ['preview', 'Предпросмотр и снимки'],
    ['terminal', 'Терминал и сервер'],
    ['connectors', 'Коннекторы'],
    ['documents', 'Документы по ссылке'],
    ['env', 'Ключи и память проекта'],
    ['media', 'Презентации и картинки'],
    ['keys', 'Горячие клавиши'],
    ['help', 'Если что-то не так'],
  ]);
  const isText = (v) => typeof v === 'string' && v !== '';
  const content = {
    p: isText,
    h: isText,
    ul: (v) => Array.isArray(v) && v.length > 0 && v.every(isText),
    ol: (v) => Array.isArray(v) && v.length > 0 && v.every(isText),
    table: (v) => Array.isArray(v) && v.length > 1 && v.every((r) => r.length === v[0].length && r.every(isText)),
    keys: (v) => Array.isArray(v) && v.every((p) => p.length === 2 && p.every(isText)),
  };
  for (const section of DOCS) {
    assert.ok(section.body.length > 0, section.id);
    for (const [kind, value] of section.body) {
      assert.ok(content[kind], `${section.id}: unknown kind ${kind}`);
      assert.ok(content[kind](value), `${section.id}: bad ${kind}`);
    }
  }
  const plans = DOCS.find((s) => s.id === 'media').body.find(([kind]) => kind === 'table')[1];
  assert.deepEqual(plans[0], ['Тариф', 'Картинок', 'Презентаций (кредитов)']);
  assert.deepEqual(DOCS.find((s) => s.id === 'keys').body, [['keys', SHORTCUTS]]);
});

test('the shortcut list, and how its keys read on Linux and on a Mac', () => {
  const linux = [
    ['Ctrl+N', 'Новая беседа'],
    ['Ctrl+Shift+N', 'Новый проект'],
    ['Ctrl+O', 'Открыть папку'],
    ['Ctrl+B', 'Показать или скрыть беседы'],
    ['Ctrl+\\', 'Показать или скрыть рабочую панель'],
    ['Ctrl+1', 'Предпросмотр'],
    ['Ctrl+2', 'Код'],
    ['Ctrl+J', 'Терминал'],
    ['Ctrl+L', 'Добавить выделенный код в чат (в редакторе)'],
    ['Ctrl+,', 'Учётная запись и тариф'],
    ['Ctrl++ / Ctrl+- / Ctrl+0', 'Масштаб: крупнее, мельче, обычный'],
    ['Ctrl+/', 'Это окно'],
    ['/', 'Команды в поле ввода'],
    ['Esc', 'Остановить работу агента (как «Стоп»)'],
    ['Esc Esc', 'Вернуть в пустое поле последнее отправленное сообщение'],
    ['↑', 'Забрать в пустое поле последнее сообщение из очереди'],
  ];
  assert.deepEqual(SHORTCUTS.map(([k, d]) => [keyLabel(k, false), d]), linux);
  assert.deepEqual(SHORTCUTS.slice(0, 2).map(([k]) => keyLabel(k, true)), ['⌘N', '⌘⇧N']);
  assert.equal(keyLabel('M++ / M+- / M+0', true), '⌘+ / ⌘- / ⌘0');
});

test('release notes run from the current version down to 2.0.0, newest first', () => {
  assert.equal(WHATS_NEW[0].version, '2.0.20');
  assert.equal(WHATS_NEW.at(-1).version, '2.0.0');
  assert.deepEqual(WHATS_NEW.map((r) => r.version), Array.from({ length: 21 }, (_, i) => `2.0.${20 - i}`));
  for (const r of WHATS_NEW) {
    assert.match(r.date, /^\d{1,2} [а-я]+ \d{4}$/, r.version);
    assert.ok(r.items.length > 0 && r.items.every((t) => typeof t === 'string' && t !== ''), r.version);
  }
});

test('about line, system names and sizes', () => {
  const cases = [
    [{}, 'Версия — · бета'],
    [{ version: '2.0.20' }, 'Версия 2.0.20 · бета'],
    [{ version: '2.0.20', platform: 'linux', arch: 'x86_64' }, 'Версия 2.0.20 · бета · Linux x86_64'],
    [{ version: '2.0.20', platform: 'darwin' }, 'Версия 2.0.20 · бета · macOS'],
    [{ version: '2.0.20', platform: 'win32', arch: 'x64' }, 'Версия 2.0.20 · бета · Windows x64'],
    [{ version: '2.0.20', platform: 'freebsd', arch: 'amd64' }, 'Версия 2.0.20 · бета · freebsd amd64'],
    [{ version: '2.0.20', arch: 'x86_64' }, 'Версия 2.0.20 · бета'],
  ];
  for (const [about, line] of cases) assert.equal(aboutLine(about), line, JSON.stringify(about));
  assert.equal(systemName('linux'), 'Linux');
  for (const [bytes, label] of [[7340032, '7 МБ'], [100000, '1 МБ'], [0, '1 МБ'], [1.6 * 1024 * 1024, '2 МБ']]) {
    assert.equal(sizeLabel(bytes), label, String(bytes));
  }
  for (const [received, total, line] of [
    [50, 100, 'Скачиваю… 50%'], [100, 100, 'Скачиваю… 99%'], [996, 1000, 'Скачиваю… 99%'],
    [3 * 1024 * 1024, 0, 'Скачиваю… 3 МБ'], [10, undefined, 'Скачиваю… 1 МБ'],
  ]) {
    assert.equal(downloadLine(received, total), line, `${received}/${total}`);
  }
});

test('which update answers count and when "Что нового" opens by itself', () => {
  for (const [m, accepted] of [
    [{ state: 'latest', silent: true }, false],
    [{ state: 'error', error: 'x', silent: true }, false],
    [{ state: 'available', latest: '2.0.21', silent: true }, true],
    [{ state: 'latest', silent: false }, true],
    [{ state: 'latest' }, true],
  ]) {
    assert.equal(acceptsUpdateInfo(m), accepted, JSON.stringify(m));
  }
  for (const [seen, version, opens] of [
    [null, '2.0.20', false], // first start ever
    ['2.0.20', '2.0.20', false],
    ['2.0.19', '2.0.20', true],
    ['2.0.19', '', false],
  ]) {
    assert.equal(opensWhatsNew(seen, version), opens, `${seen} → ${version}`);
  }
  assert.equal(sectionIndex(DOCS, 'keys'), 8);
  assert.equal(sectionIndex(DOCS, 'nope'), 0);
  assert.equal(sectionIndex(DOCS, undefined), 0);
});

test('the update box in each state', () => {
  const available = { state: 'available', latest: '2.0.21', date: '1 ноября 2026', notes: 'Исправления', size: 7340032, url: 'https://x/y' };
  const buttons = (box) => box.buttons.map((b) => `${b.primary ? '*' : ''}${b.text}`);
  assert.deepEqual(updateBox(null), { kind: 'empty' });
  let box = updateBox(available, { canSelf: true });
  assert.equal(box.title, 'Доступна версия 2.0.21');
  assert.equal(box.date, ' · 1 ноября 2026');
  assert.equal(box.notes, 'Исправления');
  assert.deepEqual(buttons(box), ['*Обновить и перезапустить', 'Скачать · 7 МБ']);
  assert.deepEqual(buttons(updateBox(available)), ['*Скачать · 7 МБ']);
  assert.deepEqual(buttons(updateBox({ ...available, size: undefined })), ['*Скачать']);
  box = updateBox(available, { canSelf: true, installing: 'Скачиваю… 5%' });
  assert.equal(box.progress, 'Скачиваю… 5%');
  assert.deepEqual(buttons(box), ['*Скачать · 7 МБ']);
  box = updateBox({ ...available, selfFailed: true, error: 'подпись не сходится' }, { canSelf: true });
  assert.equal(box.failure, 'Обновить изнутри не получилось: подпись не сходится');
  assert.deepEqual(buttons(box), ['*Скачать · 7 МБ']);
  assert.equal(updateBox({ state: 'available', latest: '2.0.21' }).date, '');
  assert.deepEqual(updateBox({ state: 'latest' }), { kind: 'latest', text: 'У вас последняя версия.' });
  assert.deepEqual(updateBox({ state: 'checking' }), { kind: 'checking', text: 'Проверяю…' });
  assert.equal(updateBox({ state: 'error', error: 'подпись не та' }).text, 'Не удалось проверить обновления: подпись не та');
  assert.equal(updateBox({ state: 'whatever' }).text, 'Не удалось проверить обновления: нет связи с сервером');
  for (const state of ['latest', 'checking', 'error']) {
    assert.deepEqual(updateBox({ state }, { whatsNew: true }), { kind: 'empty' }, state);
  }
  assert.equal(updateBox(available, { whatsNew: true }).kind, 'available');
});

test('the log line of a host-requested update that did not relaunch', () => {
  assert.equal(selfUpdateLog({ error: 'обновителя нет' }), 'обновление: не удалось — обновителя нет');
  assert.equal(selfUpdateLog({ busy: true }), 'обновление: уже идёт');
});
