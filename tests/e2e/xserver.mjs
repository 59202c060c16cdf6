// A private X server for tests that need real windows and real key presses (menu shortcuts,
// closing the window), driven with xdotool.
import { spawn, execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';

export async function startXServer() {
  for (let display = 90 + Math.floor(Math.random() * 100); ; display += 1) {
    if (existsSync(`/tmp/.X11-unix/X${display}`) || existsSync(`/tmp/.X${display}-lock`)) continue;
    const server = spawn('Xvfb', [`:${display}`, '-screen', '0', '1600x1000x24', '-nolisten', 'tcp'], {
      stdio: 'ignore',
    });
    for (let i = 0; i < 100; i += 1) {
      if (existsSync(`/tmp/.X11-unix/X${display}`)) {
        const env = { ...process.env, DISPLAY: `:${display}` };
        return {
          env,
          xdotool: (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8' }).trim(),
          stop: () => server.kill('SIGKILL'),
        };
      }
      await new Promise((r) => setTimeout(r, 50));
    }
    server.kill('SIGKILL');
  }
}
