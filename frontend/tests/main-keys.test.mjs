import test from 'node:test';
import assert from 'node:assert/strict';
import { isMacPlatform, keyLabel, platformLabel, shortcutAction } from '../app/shortcut-table.js';

test('the key table with either modifier and the Russian letters', () => {
  const ctrl = { ctrlKey: true };
  const meta = { metaKey: true };
  const cases = [
    [{ ...meta, key: 'b' }, 'toggle_side'],
    [{ ...ctrl, key: 'B' }, 'toggle_side'],
    [{ ...ctrl, key: 'и' }, 'toggle_side'],
    [{ ...ctrl, key: '\\' }, 'toggle_pane'],
    [{ ...meta, key: '1' }, 'view_preview'],
    [{ ...meta, key: '2' }, 'view_code'],
    [{ ...ctrl, key: 'j' }, 'view_terminal'],
    [{ ...ctrl, key: 'о' }, 'view_terminal'],
    [{ ...ctrl, shiftKey: true, key: 'N' }, 'new_project'],
    [{ ...ctrl, key: 'n' }, 'new_chat'],
    [{ ...ctrl, key: 'т' }, 'new_chat'],
    [{ ...ctrl, key: '/' }, 'shortcuts'],
    [{ ...meta, key: '/' }, 'shortcuts'],
    [{ ...ctrl, shiftKey: true, key: 'Т' }, 'new_chat'],
    [{ key: 'b' }, null],
    [{ shiftKey: true, key: 'N' }, null],
    [{ ...ctrl, key: '3' }, null],
    [{ ...ctrl, key: 'Control' }, null],
    [{ ...ctrl }, null],
    [null, null],
  ];
  for (const [event, expected] of cases) assert.equal(shortcutAction(event), expected, JSON.stringify(event));
});

test('shortcut labels by platform', () => {
  const platforms = [['MacIntel', true], ['iPhone', true], ['iPad', true], ['Linux x86_64', false], ['Win32', false], ['', false]];
  for (const [platform, mac] of platforms) assert.equal(isMacPlatform(platform), mac, platform);
  const labels = [
    ['M+Shift+N', true, '⌘⇧N'],
    ['M+Shift+N', false, 'Ctrl+Shift+N'],
    ['M+B', true, '⌘B'],
    ['M+B', false, 'Ctrl+B'],
    ['Shift+Enter', false, 'Shift+Enter'],
    ['Esc', true, 'Esc'],
  ];
  for (const [k, mac, expected] of labels) assert.equal(keyLabel(k, mac), expected, `${k} ${mac}`);
});

test('texts written with the Mac\'s words read as Linux names them', () => {
  const texts = [
    ['Рабочая панель (⌘\\)', 'Рабочая панель (Ctrl+\\)'],
    ['⌘N', 'Ctrl+N'],
    ['Предпросмотр (⌘1)', 'Предпросмотр (Ctrl+1)'],
    ['Работаю · Enter — в очередь, ⌥Enter — дополнить', 'Работаю · Enter — в очередь, Alt+Enter — дополнить'],
    ['Что сделаем? ⌘Enter — отправить', 'Что сделаем? Ctrl+Enter — отправить'],
    ['⌘⇧N', 'Ctrl+Shift+N'],
    ['⌫', 'Delete'],
    ['Показать в Finder', 'Показать в папке'],
    ['Открыть Finder', 'Открыть файловый менеджер'],
    ['Без клавиш', 'Без клавиш'],
  ];
  for (const [mac, linux] of texts) {
    assert.equal(platformLabel(mac, false), linux, mac);
    assert.equal(platformLabel(mac, true), mac, mac);
  }
});
