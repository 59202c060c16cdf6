// Dictation's rules without a page: the WAV file, its Base64 form, the meter and the clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  wavBytes, base64Of, framesFor, levelOf, barCount, keepLevels, barHeight, clockText, joinTranscript,
} from '../chat/voice-rules.js';

test('one second of sound makes a WAV file of 32044 bytes with a 32000-byte data chunk', () => {
  const frames = framesFor(1);
  const bytes = wavBytes(new Float32Array(frames));
  const view = new DataView(bytes.buffer);
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  assert.equal(bytes.length, 32044);
  assert.deepEqual([text(0), text(8), text(12), text(36)], ['RIFF', 'WAVE', 'fmt ', 'data']);
  assert.deepEqual([view.getUint32(4, true), view.getUint32(16, true), view.getUint16(20, true), view.getUint16(22, true),
    view.getUint32(24, true), view.getUint32(28, true), view.getUint16(32, true), view.getUint16(34, true), view.getUint32(40, true)],
  [32036, 16, 1, 1, 16000, 32000, 2, 16, 32000]);
  assert.equal(framesFor(0.00004), 1);
  assert.equal(framesFor(1.5), 24000);
});

test('samples are clamped and stored as signed 16-bit numbers, the fraction dropped', () => {
  const samples = [0, 1, -1, 2, -3, 0.5, -0.5, 0.00001];
  const bytes = wavBytes(Float32Array.from(samples));
  const view = new DataView(bytes.buffer);
  const stored = samples.map((_, i) => view.getInt16(44 + 2 * i, true));
  assert.deepEqual(stored, [0, 32767, -32768, 32767, -32768, 16383, -16384, 0]);
});

test('Base64 of a large file equals the one-piece encoding', () => {
  const bytes = new Uint8Array(100000).map((_, i) => (i * 7) % 256);
  assert.equal(base64Of(bytes), Buffer.from(bytes).toString('base64'));
  assert.equal(base64Of(new Uint8Array(0)), '');
});

test('the meter lifts quiet speech; bars follow the width within 10 and 64', () => {
  assert.equal(levelOf(new Uint8Array(1024).fill(128)), 0);
  assert.equal(levelOf(new Uint8Array(1024).fill(255)), 1);
  const quiet = new Uint8Array(1024).map((_, i) => (i % 2 ? 133 : 123));
  const rms = 5 / 128;
  assert.ok(Math.abs(levelOf(quiet) - (rms * 4.5) ** 0.7) < 1e-12);
  assert.ok(levelOf(quiet) > rms * 4.5, 'the curve lifts a quiet level');
  assert.deepEqual([0, 39, 40, 100, 256, 1000].map(barCount), [10, 10, 10, 25, 64, 64]);
  assert.deepEqual(keepLevels([1, 2, 3, 4], 2), [3, 4]);
  assert.deepEqual(keepLevels([1], 3), [1]);
  assert.deepEqual([0, 0.5, 1].map(barHeight), [2, 11, 20]);
});

test('the clock and the transcript joined to what the field holds', () => {
  assert.deepEqual([0, 999, 1000, 59999, 61000, 120000].map(clockText), ['0:00', '0:00', '0:01', '0:59', '1:01', '2:00']);
  assert.equal(joinTranscript('Сделай сайт ', 'для кофейни'), 'Сделай сайт для кофейни');
  assert.equal(joinTranscript('Сделай сайт\n \n', 'для кофейни'), 'Сделай сайт для кофейни');
  assert.equal(joinTranscript('', 'для кофейни'), 'для кофейни');
  assert.equal(joinTranscript('   ', 'текст'), 'текст');
});
