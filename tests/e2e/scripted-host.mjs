// The tests' stand-in for the agent host: every line the application writes to it goes to the
// test over a local socket, and every line the test sends comes out on standard output.
import { createConnection } from 'node:net';
import { createInterface } from 'node:readline';

const socket = createConnection(Number(process.env.ZR_SCRIPTED_HOST_PORT), '127.0.0.1');
socket.setEncoding('utf8');
socket.on('error', () => process.exit(3));

createInterface({ input: process.stdin }).on('line', (line) => socket.write(`${line}\n`));
process.stdin.on('end', () => socket.end());

let pending = '';
socket.on('data', (chunk) => {
  pending += chunk;
  let nl;
  while ((nl = pending.indexOf('\n')) >= 0) {
    const line = pending.slice(0, nl);
    pending = pending.slice(nl + 1);
    if (line === '\u0000exit') process.exit(0);
    else process.stdout.write(`${line}\n`);
  }
});
socket.on('end', () => process.exit(0));
