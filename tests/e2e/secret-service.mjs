// A private D-Bus session with an unlocked Secret Service (gnome-keyring), for tests of what the
// application keeps in the keychain. Its keyring lives in the home it is given, as a desktop's
// does, so an application started again on the same home finds its keys again; without one it
// gets a temporary home of its own. No two homes share a keyring file: a daemon still writing
// its file as it is stopped cannot spoil another one's unlocking.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function secretService({ home } = {}) {
  const dir = home || mkdtempSync(join(tmpdir(), 'zr-keyring-'));
  const child = spawn('dbus-run-session', ['--', 'sh', '-c',
    'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null; '
    + 'gdbus wait --session --timeout 10 org.freedesktop.secrets && echo "BUS=$DBUS_SESSION_BUS_ADDRESS" && exec sleep 600'],
  {
    detached: true,
    stdio: ['ignore', 'pipe', 'inherit'],
    env: { ...process.env, HOME: dir, XDG_DATA_HOME: join(dir, '.local', 'share') },
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  if (!home) exited.then(() => rmSync(dir, { recursive: true, force: true }));
  let out = '';
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/BUS=(\S+)/);
      if (m) resolve(m[1]);
    });
    exited.then(() => reject(new Error(`no Secret Service: ${out}`)));
  });
  return {
    address,
    stop: () => {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
      return exited;
    },
  };
}
