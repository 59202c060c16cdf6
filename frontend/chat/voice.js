// Dictation: the microphone is recorded in the page, shown as a strip with a level meter and a
// clock in place of the text field, converted to a 16 kHz mono WAV file and sent to the host,
// whose transcript lands in the composer.
import { $ } from './dom.js';
import { h } from '../common/markup.js';
import { send } from './host-link.js';
import { field, readValue, putText } from './composer-field.js';
import {
  RATE, MAX_MS, METER_MS, wavBytes, base64Of, framesFor, levelOf, barCount, keepLevels, barHeight, clockText, joinTranscript,
} from './voice-rules.js';

const TIPS = {
  normal: 'Продиктовать задачу',
  recording: 'Идёт запись — нажмите, чтобы остановить',
  transcribing: 'Расшифровываю…',
};
const ERROR_SHOWN = 9000;

const R = {
  recorder: null, stream: null, chunks: [], dropped: false, meter: null, frame: 0, sampled: 0, clock: 0, start: 0,
  levels: [], errorTimer: 0, state: 'normal',
};

function micState(state) {
  R.state = state;
  const mic = $('mic');
  mic.classList.toggle('rec', state === 'recording');
  mic.classList.toggle('busy', state === 'transcribing');
  mic.setAttribute('aria-disabled', String(state === 'transcribing'));
  mic.title = TIPS[state];
  mic.setAttribute('aria-label', TIPS[state]);
}

function drawBars() {
  const wave = $('voiceWave');
  const count = barCount(wave.clientWidth);
  while (wave.children.length < count) wave.append(h('span'));
  while (wave.children.length > count) wave.lastChild.remove();
  R.levels = keepLevels(R.levels, count);
  const empty = count - R.levels.length;
  [...wave.children].forEach((bar, i) => {
    bar.style.height = `${i < empty ? 2 : barHeight(R.levels[i - empty])}px`;
  });
}

// states: 'recording', 'transcribing', 'error'.
function showStrip(state, label) {
  const strip = $('voice');
  strip.hidden = false;
  strip.className = state;
  $('box').classList.add('voicing');
  $('voiceLbl').textContent = label;
  if (state === 'error') $('voiceTime').textContent = '';
  drawBars();
}

function hideStrip() {
  $('voice').hidden = true;
  $('voice').className = '';
  $('box').classList.remove('voicing');
  $('voiceWave').replaceChildren();
  $('voiceTime').textContent = '';
  R.levels = [];
}

function startMeter(stream) {
  try {
    const ctx = new AudioContext();
    const analyser = ctx.createAnalyser();
    analyser.fftSize = 1024;
    ctx.createMediaStreamSource(stream).connect(analyser);
    const bytes = new Uint8Array(1024);
    R.meter = ctx;
    const tick = (now) => {
      R.frame = requestAnimationFrame(tick);
      if (now - R.sampled < METER_MS) return;
      R.sampled = now;
      analyser.getByteTimeDomainData(bytes);
      R.levels.push(levelOf(bytes));
      drawBars();
    };
    R.frame = requestAnimationFrame(tick);
  } catch (e) {
    // No meter is no reason to lose the recording.
    R.meter = null;
  }
}

function startClock() {
  R.start = Date.now();
  $('voiceTime').textContent = clockText(0);
  R.clock = setInterval(() => {
    const passed = Date.now() - R.start;
    $('voiceTime').textContent = clockText(passed);
    if (passed >= MAX_MS) stopRecording(true);
  }, 250);
}

function release() {
  R.stream?.getTracks().forEach((t) => t.stop());
  R.stream = null;
  cancelAnimationFrame(R.frame);
  clearInterval(R.clock);
  R.meter?.close().catch(() => {});
  R.meter = null;
}

async function startRecording() {
  let stream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: true });
  } catch (e) {
    send('voiceDenied', { reason: e?.name || e?.message || String(e) });
    return;
  }
  R.stream = stream;
  R.chunks = [];
  R.dropped = false;
  const recorder = new MediaRecorder(stream);
  recorder.addEventListener('dataavailable', (e) => e.data && e.data.size && R.chunks.push(e.data));
  recorder.addEventListener('stop', () => recorded(recorder));
  R.recorder = recorder;
  recorder.start();
  micState('recording');
  showStrip('recording', 'Слушаю…');
  startMeter(stream);
  startClock();
}

async function toWav(blob) {
  const ctx = new AudioContext();
  try {
    const decoded = await ctx.decodeAudioData(await blob.arrayBuffer());
    const frames = framesFor(decoded.duration);
    const offline = new OfflineAudioContext(1, Math.max(frames, 1), RATE);
    const source = offline.createBufferSource();
    source.buffer = decoded;
    source.connect(offline.destination);
    source.start();
    const rendered = await offline.startRendering();
    return base64Of(wavBytes(rendered.getChannelData(0).subarray(0, frames)));
  } finally {
    ctx.close().catch(() => {});
  }
}

async function recorded(recorder) {
  R.recorder = null;
  release();
  if (R.dropped) {
    hideStrip();
    micState('normal');
    return;
  }
  showStrip('transcribing', 'Расшифровываю…');
  micState('transcribing');
  try {
    if (!R.chunks.length) throw new Error('в записи нет звука');
    const audio = await toWav(new Blob(R.chunks, { type: recorder.mimeType || 'audio/webm' }));
    send('voice', { audio });
  } catch (e) {
    send('voiceDenied', { reason: `звук не обработался: ${e?.message || e}` });
    hideStrip();
    micState('normal');
  }
}

function stopRecording(sending) {
  if (!R.recorder || R.recorder.state === 'inactive') return;
  if (!sending) R.dropped = true;
  R.recorder.stop();
}

export function onVoiceDone(msg) {
  micState('normal');
  clearTimeout(R.errorTimer);
  const text = typeof msg.text === 'string' ? msg.text : '';
  const error = typeof msg.error === 'string' ? msg.error : '';
  if (!(error && !text)) hideStrip();
  if (text) {
    putText(joinTranscript(readValue(), text));
    field().dispatchEvent(new Event('input', { bubbles: true }));
    field().focus();
  } else if (error) {
    showStrip('error', error);
    R.errorTimer = setTimeout(hideStrip, ERROR_SHOWN);
  }
}

// While recording, Escape drops and Enter sends; nothing else in the page sees them.
function onKey(e) {
  if (!R.recorder || (e.key !== 'Escape' && e.key !== 'Enter')) return;
  e.preventDefault();
  e.stopImmediatePropagation();
  stopRecording(e.key === 'Enter');
}

export function installVoice() {
  micState('normal');
  $('mic').addEventListener('click', () => {
    if (R.state === 'transcribing') return;
    if (R.state === 'recording') stopRecording(true);
    else startRecording();
  });
  $('voiceCancel').addEventListener('click', () => {
    if ($('voice').classList.contains('error')) {
      clearTimeout(R.errorTimer);
      hideStrip();
    } else {
      stopRecording(false);
    }
  });
  $('voiceDone').addEventListener('click', () => stopRecording(true));
  window.addEventListener('keydown', onKey, true);
}
