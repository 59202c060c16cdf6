// Dictation in the application: the engine's fake microphone feeds a real recording, which the
// chat converts to a WAV file for the host; the transcript lands in the composer; keys, cancel,
// errors, and a machine without a microphone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withChat } from './chat-helpers.mjs';

const FAKE_MIC = {
  QTWEBENGINE_CHROMIUM_FLAGS: '--disable-gpu --disable-features=VizDisplayCompositor --use-fake-device-for-media-stream --use-fake-ui-for-media-stream',
};

const strip = (app) => app.chat.eval(`(() => { const v = document.getElementById('voice');
  return [v.hidden, v.className, document.getElementById('voiceLbl').textContent, document.getElementById('mic').title]; })()`);

function wavInfo(base64) {
  const b = Buffer.from(base64, 'base64');
  return {
    riff: b.toString('latin1', 0, 4), wave: b.toString('latin1', 8, 12), size: b.readUInt32LE(4), channels: b.readUInt16LE(22),
    rate: b.readUInt32LE(24), bits: b.readUInt16LE(34), data: b.readUInt32LE(40), length: b.length,
    loud: Math.max(...Array.from({ length: (b.length - 44) / 2 }, (_, i) => Math.abs(b.readInt16LE(44 + 2 * i)))),
  };
}

test('a recording from the microphone goes to the host as a WAV file and its text into the composer', async () => {
  await withChat(async (app, c) => {
    await c.focus();
    await app.page.type('Сделай сайт ');
    await app.chat.eval(`(document.getElementById('mic').click(), 1)`);
    await app.chat.waitFor(`!document.getElementById('voice').hidden`);
    assert.deepEqual(await strip(app), [false, 'recording', 'Слушаю…', 'Идёт запись — нажмите, чтобы остановить']);
    assert.equal(await app.chat.eval(`getComputedStyle(document.getElementById('inp')).display`), 'none', 'the strip takes the field\'s place');
    // The fake device beeps: the meter moves and the clock runs.
    await app.chat.waitFor(`[...document.querySelectorAll('#voiceWave span')].some((b) => parseFloat(b.style.height) > 3)`, 10000);
    await app.chat.waitFor(`document.getElementById('voiceTime').textContent === '0:01'`, 10000);
    const bars = await app.chat.eval(`document.querySelectorAll('#voiceWave span').length`);
    assert.ok(bars >= 10 && bars <= 64, `${bars} bars`);

    await app.chat.eval(`(document.getElementById('voiceDone').click(), 1)`);
    const voice = await app.host.waitFor((m) => m.type === 'voice', 15000);
    const wav = wavInfo(voice.audio);
    assert.deepEqual([wav.riff, wav.wave, wav.channels, wav.rate, wav.bits], ['RIFF', 'WAVE', 1, 16000, 16]);
    assert.equal(wav.data, wav.length - 44);
    assert.equal(wav.size, 36 + wav.data);
    assert.ok(wav.data >= 32000, `at least a second of sound: ${wav.data} bytes`);
    assert.ok(wav.loud > 1000, 'the beep is in the file');
    assert.deepEqual(await strip(app), [false, 'transcribing', 'Расшифровываю…', 'Расшифровываю…']);
    // A click while transcribing does nothing.
    await app.chat.eval(`(document.getElementById('mic').click(), 1)`);
    await c.settle();
    assert.equal((await strip(app))[1], 'transcribing');

    await app.host.send({ type: 'voiceDone', text: 'для кофейни' });
    await app.chat.waitFor(`document.getElementById('voice').hidden`);
    assert.equal(await c.field(), 'Сделай сайт для кофейни');
    assert.equal(await app.chat.eval(`document.getElementById('send').disabled`), false);
    assert.equal(await app.chat.eval(`document.getElementById('mic').title`), 'Продиктовать задачу');

    // Escape during a running turn drops the recording and stops nothing; Enter sends it, not the text.
    await app.host.send({ type: 'busy', on: true });
    await app.chat.eval(`(document.getElementById('mic').click(), 1)`);
    await app.chat.waitFor(`document.getElementById('voice').className === 'recording'`);
    await c.key('Escape');
    await app.chat.waitFor(`document.getElementById('voice').hidden`);
    await app.chat.eval(`(document.getElementById('mic').click(), 1)`);
    await app.chat.waitFor(`document.getElementById('voiceTime').textContent === '0:01'`, 10000);
    await c.key('Enter');
    await app.host.waitFor((m) => m.type === 'voice' && m !== voice, 15000);
    assert.equal(c.sent('voice').length, 2);
    assert.equal(c.sent('stop').length, 0);
    assert.equal(c.sent('send').length, 0);

    // A transcription error shows in the strip until it is dismissed.
    await app.host.send({ type: 'voiceDone', error: 'Сервер моделей не умеет расшифровывать речь' });
    await app.chat.waitFor(`document.getElementById('voice').className === 'error'`);
    assert.equal((await strip(app))[2], 'Сервер моделей не умеет расшифровывать речь');
    assert.equal(await app.chat.eval(`getComputedStyle(document.getElementById('voiceDone')).display`), 'none');
    await app.chat.eval(`(document.getElementById('voiceCancel').click(), 1)`);
    await app.chat.waitFor(`document.getElementById('voice').hidden`);
    assert.equal(await c.field(), 'Сделай сайт для кофейни');
  }, { env: FAKE_MIC });
});

test('without a microphone the page asks the host to explain, and shows its answer', async () => {
  await withChat(async (app, c) => {
    await app.chat.eval(`(document.getElementById('mic').click(), 1)`);
    const denied = await app.host.waitFor((m) => m.type === 'voiceDenied', 15000);
    assert.ok(typeof denied.reason === 'string' && denied.reason.length > 0, JSON.stringify(denied));
    assert.equal((await strip(app))[0], true, 'nothing is shown before the host answers');
    await app.host.send({ type: 'voiceDone', error: 'Микрофон не найден — подключите его и попробуйте снова.' });
    await app.chat.waitFor(`document.getElementById('voice').className === 'error'`);
    assert.equal((await strip(app))[2], 'Микрофон не найден — подключите его и попробуйте снова.');
    await c.settle();
  });
});
