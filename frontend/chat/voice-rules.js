// Dictation without the page: the WAV file the transcription takes, its Base64 form, the level
// meter's curve, the bars and the clock.
export const RATE = 16000;
export const MAX_MS = 120000;
export const METER_MS = 33;

// 16-bit mono PCM at 16 kHz behind the 44-byte header; numbers little-endian.
export function wavBytes(samples) {
  const frames = samples.length;
  const bytes = new Uint8Array(44 + 2 * frames);
  const view = new DataView(bytes.buffer);
  const text = (at, s) => [...s].forEach((c, i) => view.setUint8(at + i, c.charCodeAt(0)));
  text(0, 'RIFF');
  view.setUint32(4, 36 + 2 * frames, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, RATE, true);
  view.setUint32(28, RATE * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, 2 * frames, true);
  for (let i = 0; i < frames; i += 1) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(44 + 2 * i, Math.trunc(s < 0 ? s * 32768 : s * 32767), true);
  }
  return bytes;
}

// In slices, since one call of the string functions takes a limited number of arguments.
export function base64Of(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 32768) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  return btoa(binary);
}

export const framesFor = (seconds) => Math.round(seconds * RATE);

// The root mean square of the time-domain bytes, lifted so that quiet speech still draws.
export function levelOf(bytes) {
  let sum = 0;
  for (const b of bytes) {
    const v = (b - 128) / 128;
    sum += v * v;
  }
  const rms = Math.sqrt(sum / (bytes.length || 1));
  return Math.min(1, (rms * 4.5) ** 0.7);
}

export const barCount = (width) => Math.max(10, Math.min(64, Math.floor(width / 4)));

// The newest `count` levels, oldest first.
export const keepLevels = (levels, count) => levels.slice(Math.max(0, levels.length - count));

export const barHeight = (level) => 2 + level * 18;

export function clockText(ms) {
  const secs = Math.floor(ms / 1000);
  return `${Math.floor(secs / 60)}:${String(secs % 60).padStart(2, '0')}`;
}

// The composer's text after a transcript arrives: appended with one space to what is there.
export function joinTranscript(current, text) {
  const kept = current.replace(/\s+$/, '');
  return kept ? `${kept} ${text}` : text;
}
