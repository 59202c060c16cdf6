// A private D-Bus session with an unlocked Secret Service (gnome-keyring), for tests of what the
// application keeps in the keychain. Each has a home of its own, so no two share a keyring file:
// a daemon still writing its file as it is stopped cannot spoil the next one's unlocking.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function secretService() {
  const home = mkdtempSync(join(tmpdir(), 'zr-keyring-'));
  const child = spawn('dbus-run-session', ['--', 'sh', '-c',
    'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null; '
    + 'gdbus wait --session --timeout 10 org.freedesktop.secrets && echo "BUS=$DBUS_SESSION_BUS_ADDRESS" && exec sleep 600'],
  { detached: true, stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, HOME: home, XDG_DATA_HOME: join(home, 'data') } });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  exited.then(() => rmSync(home, { recursive: true, force: true }));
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
