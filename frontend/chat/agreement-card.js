// The agreement card: before any work the user agrees the plan, its requirements, a starting
// solution, a technical variant, a style and ideas, or cancels. Changes to the plan are written
// as ordinary messages; the host answers with a new round.
import { S } from './state.js';
import { h } from '../common/markup.js';
import { append, clearStart, feed } from './feed.js';
import { send } from './host-link.js';
import { setStage } from './status-line.js';
import { closeThinking } from './thinking.js';
import { removeStream } from './stream.js';
import { redrawHint } from './hint.js';
import { scrollBottom } from './scroll.js';
import { questionList, questionField, growingField } from './plan-questions.js';
import { stepsHeading, namesFigma, agreePayload, agreementDoneText } from './plan-rules.js';

const str = (v) => (typeof v === 'string' ? v : '');
const list = (v) => (Array.isArray(v) ? v.filter((x) => x && typeof x === 'object') : []);
const idOf = (x) => (x.id === undefined || x.id === null ? '' : String(x.id));
const picked = (x, text) => (x.picked === true ? `${text} · предлагаю` : text);

const section = (title, ...body) => h('div', { class: 'ag-sec' }, h('div', { class: 'ag-title' }, title), ...body);

function bigButton(title, url) {
  const big = h('button', { type: 'button', class: 'ag-big', title }, 'Крупно');
  big.addEventListener('click', (e) => {
    e.stopPropagation();
    send('shell.external', { url });
  });
  return big;
}

// A set of choices of which at most one is selected; `optional` lets a click on the selected one
// unselect it.
function chooser(optional) {
  const items = [];
  let value = '';
  const api = {
    locked: false,
    // radio: a radio button inside `el`, whose change is the choice.
    add(el, id, selected, radio) {
      items.push({ el, id });
      const choose = () => {
        if (api.locked) return;
        api.select(optional && value === id ? '' : id);
      };
      if (radio) radio.addEventListener('change', choose);
      else el.addEventListener('click', choose);
      if (el.tagName === 'DIV') {
        el.addEventListener('keydown', (e) => {
          if (e.key !== 'Enter' && e.key !== ' ') return;
          e.preventDefault();
          el.click();
        });
      }
      if (selected) api.select(id);
    },
    select(id) {
      value = id;
      for (const it of items) {
        it.el.classList.toggle('sel', it.id === id);
        it.el.setAttribute('aria-pressed', String(it.id === id));
      }
    },
    value: () => value,
    has: () => items.length > 0,
  };
  return api;
}

function starterSection(starters, choice) {
  const app = starters[0].kind === 'app';
  const grid = h('div', { class: 'ag-grid' });
  for (const s of starters) {
    const screens = Array.isArray(s.screens) ? s.screens.map(String) : [];
    const pic = str(s.thumb)
      ? h('div', { class: 'ag-pic' }, h('img', { src: s.thumb, loading: 'lazy', alt: str(s.title) }), bigButton('Открыть картинку целиком', s.thumb))
      : h('div', { class: 'ag-pic still' }, str(s.title));
    const el = h('div', { class: 'ag-tile', role: 'button', tabindex: '0', title: screens.length ? `Экраны: ${screens.join('; ')}` : str(s.about) },
      pic, h('div', { class: 'ag-cap' }, h('b', {}, picked(s, str(s.title))), h('small', {}, str(s.about))));
    grid.append(el);
    choice.add(el, idOf(s), s.picked === true);
  }
  return section(app ? 'С чего начнём — готовые экраны' : 'С чего начнём — готовые решения', grid,
    h('small', { class: 'ag-small' }, app
      ? 'Экраны собраны из проверенных блоков: таблицы, доска сделок, графики, расписание. Меню, данные и роли — под ваше дело.'
      : 'Собрано из проверенных блоков — что на картинке, то и получите; тексты, фото и цвета будут ваши. Нажмите ещё раз — начну с чистого листа.'));
}

function backendSection(backends, choice, name) {
  const box = h('div', { class: 'ag-radios' });
  for (const b of backends) {
    const radio = h('input', { type: 'radio', name });
    const el = h('label', { class: 'ag-radio' }, radio,
      h('span', {}, h('b', {}, picked(b, str(b.label))), h('span', {}, [str(b.about), str(b.why)].filter(Boolean).join(' ')),
        str(b.when) ? h('small', {}, str(b.when)) : null));
    box.append(el);
    choice.add(el, idOf(b), b.picked === true, radio);
    radio.checked = b.picked === true;
  }
  return section('Техническое решение', box);
}

function mockupPicture(card, label, ready) {
  if (ready && str(ready.url)) {
    return [h('img', { src: ready.url, alt: `Макет главной: ${label}` }), bigButton('Открыть макет крупно', ready.url)];
  }
  if (ready && str(ready.error)) return [h('span', { class: 'ag-fail' }, `Не нарисовался: ${ready.error}`)];
  return [h('span', { class: 'ag-drawing' }, 'Рисую макет…')];
}

function styleSections(msg, card, choice) {
  const styles = list(msg.styles);
  const mockups = (Array.isArray(msg.mockups) ? msg.mockups : []).map(String);
  const ready = msg.mockupReady && typeof msg.mockupReady === 'object' ? msg.mockupReady : {};
  const out = [];
  const byId = new Map(styles.map((s) => [idOf(s), s]));
  if (mockups.length) {
    const grid = h('div', { class: 'ag-grid' });
    for (const id of mockups) {
      const s = byId.get(id) || { id, label: id };
      const pic = h('div', { class: 'ag-pic' }, ...mockupPicture(card, str(s.label), ready[id]));
      card.mockups.set(id, { pic, label: str(s.label) });
      const el = h('div', { class: 'ag-tile', role: 'button', tabindex: '0' }, pic,
        h('div', { class: 'ag-cap' }, h('b', {}, picked(s, str(s.label))), h('small', {}, str(s.note))));
      grid.append(el);
      choice.add(el, id, s.picked === true);
    }
    const others = styles.filter((s) => !mockups.includes(idOf(s)));
    const buttons = others.map((s) => {
      const b = h('button', { type: 'button', class: 'ag-style' }, str(s.label));
      choice.add(b, idOf(s), false);
      return b;
    });
    out.push(section('Как может выглядеть главная — выберите', grid,
      h('small', { class: 'ag-small' }, 'Три макета — из лимита картинок тарифа. По выбранному соберу главную; пожелания к виду — в «Образцах».'),
      others.length ? h('div', { class: 'ag-others' }, 'Или другой стиль без макета:', ...buttons) : null));
  } else if (styles.length) {
    const buttons = styles.slice(0, 6).map((s) => {
      const b = h('button', { type: 'button', class: 'ag-style' }, picked(s, str(s.label)), str(s.note) ? h('small', {}, str(s.note)) : null);
      choice.add(b, idOf(s), s.picked === true);
      return b;
    });
    out.push(section('Стиль интерфейса', h('div', { class: 'ag-others' }, ...buttons)));
  }
  return out;
}

function referencesSection(msg) {
  const field = growingField('Ссылка на макет Figma, сайты, которые нравятся, или словами: «светлый, много воздуха, крупные фото»', 2);
  field.value = str(msg.references).slice(0, 1500);
  const connect = h('button', { type: 'button', class: 'plain-btn' }, 'Коннекторы');
  connect.addEventListener('click', () => send('connectors'));
  const hint = h('div', { class: 'ag-hint', hidden: true }, 'Чтобы агент прочитал макет, подключите Figma.', connect);
  const check = () => (hint.hidden = !(namesFigma(field.value) && !S.figmaReady));
  field.addEventListener('input', check);
  check();
  return { el: section('Образцы', field, hint), field };
}

function ideasSection(ideas) {
  const boxes = ideas.map((idea) => {
    const box = h('input', { type: 'checkbox' });
    box.checked = idea.on === true;
    return { box, id: idOf(idea), el: h('label', { class: 'ag-idea' }, box, h('span', {}, str(idea.text), str(idea.why) ? h('small', {}, str(idea.why)) : null)) };
  });
  return { el: section('Предлагаю добавить', ...boxes.map((b) => b.el)), boxes };
}

function lock(card, text) {
  card.locked = true;
  card.el.classList.add('locked');
  card.el.querySelectorAll('textarea, input, button:not(.ag-big)').forEach((n) => (n.disabled = true));
  for (const c of card.choices) c.locked = true;
  card.acts.replaceChildren(h('span', { class: 'ag-locked' }, text));
  if (S.agreement === card) {
    S.agreement = null;
    S.agreementWaits = false;
    redrawHint();
  }
}

function drawAgreement(msg) {
  const planId = str(msg.planId);
  const round = Number(msg.round) || 0;
  const card = { planId, round, mockups: new Map(), choices: [], locked: false };
  const subs = list(msg.plan?.subtasks).filter((s) => s.kind !== 'ask');
  const goals = msg.goals && typeof msg.goals === 'object' ? msg.goals : {};
  const notes = (Array.isArray(msg.notes) ? msg.notes : []).map(String).filter(Boolean);
  const reqs = list(msg.requirements).map((r) => str(r.text)).filter(Boolean);
  const questions = questionList(msg.questions).map(questionField);
  const starters = list(msg.starters);
  const backends = list(msg.backends);
  const ideas = list(msg.ideas);
  const starter = chooser(true);
  const backend = chooser(false);
  const style = chooser(false);
  card.choices.push(starter, backend, style);

  const parts = [];
  if (notes.length) parts.push(section('Учёл ваши правки', h('ul', { class: 'ag-notes' }, notes.map((n) => h('li', {}, n)))));
  if (reqs.length) parts.push(section('Что получите — по этому списку приму работу', h('ul', {}, reqs.map((r) => h('li', {}, r)))));
  if (subs.length) {
    const ol = h('ol', { class: 'ag-steps' }, subs.map((s) => h('li', {
      class: s.executor === 'runner' || s.tier === 'runner' ? 'runner' : '', title: str(goals[idOf(s)]) || null,
    }, str(s.title) || idOf(s))));
    parts.push(h('details', { class: 'ag-sec' }, h('summary', { class: 'ag-title' }, stepsHeading(subs.length)), ol));
  }
  if (questions.length) parts.push(section('Вопросы о вашем деле', ...questions.map((q) => q.el)));
  if (starters.length) parts.push(starterSection(starters, starter));
  if (backends.length) parts.push(backendSection(backends, backend, `ag-backend-${planId}-${round}`));
  parts.push(...styleSections(msg, card, style));
  const refs = referencesSection(msg);
  parts.push(refs.el);
  const idea = ideasSection(ideas);
  if (ideas.length) parts.push(idea.el);
  if (str(msg.forecastText)) {
    parts.push(h('div', { class: 'ag-sec ag-forecast' }, 'Прогноз расхода: ', h('b', {}, msg.forecastText),
      h('small', {}, [str(msg.forecastNote), 'Нижняя граница — всё проходит с первого раза, верхняя — с исправлениями и доработкой по сверке. Точная цена — в итоге.']
        .filter(Boolean).join(' · '))));
  }

  const agree = h('button', { type: 'button', class: 'lime' }, 'Согласовать и начать');
  const cancel = h('button', { type: 'button', class: 'plain-btn' }, 'Отменить');
  card.acts = h('div', { class: 'plan-acts' }, agree, cancel);
  agree.addEventListener('click', () => {
    if (card.locked) return;
    S.agreedPlans.add(planId);
    send('agree', agreePayload({
      planId, fields: questions.map((q) => [q.id, q.field.value]), styleId: style.value(), references: refs.field.value,
      ideas: idea.boxes.filter((b) => b.box.checked).map((b) => b.id), starterId: starter.value(), backendId: backend.value(),
    }));
    lock(card, 'Согласовано — работа идёт');
  });
  cancel.addEventListener('click', () => {
    if (card.locked) return;
    send('agreeCancel', { planId });
    lock(card, 'Не согласовано — работа не начиналась');
  });
  card.el = h('div', { class: 'agree-card', 'data-plan': planId },
    h('div', { class: 'plan-head' }, round ? 'План с вашей правкой — согласуем?' : 'Согласуем план, прежде чем начать'),
    h('div', { class: 'ag-sub' }, 'Пока вы не согласуете, ничего не создаю и не трачу. Поправить план можно обычным сообщением в чат.'),
    ...parts, card.acts);
  return card;
}

export function onAgreement(msg) {
  clearStart();
  closeThinking();
  removeStream();
  const waiting = S.agreement;
  if (waiting && waiting.planId === str(msg.planId) && waiting.round === (Number(msg.round) || 0) && feed().contains(waiting.el)) return;
  if (waiting) lock(waiting, 'Пересобран по вашей правке — ниже новый вариант');
  const card = drawAgreement(msg);
  S.agreement = card;
  S.agreementWaits = true;
  redrawHint();
  append(card.el);
  setStage('Жду согласования плана');
  scrollBottom();
}

export function onAgreementMockup(msg) {
  const shown = S.agreement?.mockups.get(str(msg.styleId));
  if (!shown) return;
  shown.pic.replaceChildren(...mockupPicture(S.agreement, shown.label, { url: msg.url, error: msg.error }));
}

export function onAgreementDone(msg) {
  const card = S.agreement;
  if (!card || card.planId !== str(msg.planId)) return;
  if (msg.how === 'ok') S.agreedPlans.add(card.planId);
  lock(card, agreementDoneText(msg.how));
}

// A new or stored conversation has no agreement waiting.
export function forgetAgreement() {
  S.agreement = null;
  S.agreementWaits = false;
}
