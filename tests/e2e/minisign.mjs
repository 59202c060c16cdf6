// Signing in the minisign format with a throwaway key, for tests that serve updates: the host is
// given `publicLine` as its update key.
import { createHash, generateKeyPairSync, randomBytes, sign } from 'node:crypto';

export function minisignKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = publicKey.export({ format: 'der', type: 'spki' }).subarray(-32);
  const id = randomBytes(8);
  return { id, privateKey, publicLine: Buffer.concat([Buffer.from('Ed'), id, raw]).toString('base64') };
}

// "untrusted comment", "Ed" + key id + signature, "trusted comment", global signature.
export function minisign(data, key, { prehashed = false, file = 'studio-update.json' } = {}) {
  const message = prehashed ? createHash('blake2b512').update(data).digest() : Buffer.from(data);
  const signature = sign(null, message, key.privateKey);
  const trusted = `timestamp:${Math.floor(Date.now() / 1000)}\tfile:${file}`;
  const global = sign(null, Buffer.concat([signature, Buffer.from(trusted)]), key.privateKey);
  return [
    'untrusted comment: signature from a test key',
    Buffer.concat([Buffer.from(prehashed ? 'ED' : 'Ed'), key.id, signature]).toString('base64'),
    `trusted comment: ${trusted}`,
    global.toString('base64'),
    '',
  ].join('\n');
}
