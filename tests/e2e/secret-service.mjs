// A private D-Bus session with an unlocked Secret Service (gnome-keyring), for tests of what the
// application keeps in the keychain.
import { spawn } from 'node:child_process';

export async function secretService() {
  const child = spawn('dbus-run-session', ['--', 'sh', '-c',
    'printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null; '
    + 'gdbus wait --session --timeout 10 org.freedesktop.secrets && echo "BUS=$DBUS_SESSION_BUS_ADDRESS" && exec sleep 600'],
  { detached: true, stdio: ['ignore', 'pipe', 'inherit'], env: { ...process.env, HOME: process.env.TMPDIR || '/tmp' } });
  let out = '';
  const address = await new Promise((resolve, reject) => {
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/BUS=(\S+)/);
      if (m) resolve(m[1]);
    });
    child.on('exit', () => reject(new Error(`no Secret Service: ${out}`)));
  });
  return { address, stop: () => { try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ } } };
}
