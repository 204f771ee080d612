// Asks an X window to close as a window manager does when the user clicks its close button: a WM_DELETE_WINDOW
// client message, which GTK turns into the window's delete-event (xdotool's windowclose destroys the window instead,
// which no user can do). The display under Xvfb has no window manager, so the message is sent here, over the X
// protocol itself: a connection with the display's cookie, two atoms, one SendEvent, one round trip.

import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';

// The MIT-MAGIC-COOKIE-1 of display `number` in the authority file, or null (a display without access control).
function cookieFor(number) {
  const file = process.env.XAUTHORITY ?? `${os.homedir()}/.Xauthority`;
  let buf;
  try {
    buf = fs.readFileSync(file);
  } catch {
    return null;
  }
  let at = 0;
  const field = () => {
    const length = buf.readUInt16BE(at + 0);
    const value = buf.subarray(at + 2, at + 2 + length);
    at += 2 + length;
    return value;
  };
  while (at < buf.length) {
    at += 2; // family
    field(); // address
    const display = field().toString();
    const name = field().toString();
    const data = field();
    if (name === 'MIT-MAGIC-COOKIE-1' && (display === String(number) || display === '')) return data;
  }
  return null;
}

const pad = (n) => (4 - (n % 4)) % 4;

// Reads exactly `n` bytes from the socket's queue of chunks.
function reader(socket) {
  let queued = Buffer.alloc(0);
  let want = null;
  socket.on('data', (chunk) => {
    queued = Buffer.concat([queued, chunk]);
    if (want && queued.length >= want.n) {
      const { n, resolve } = want;
      want = null;
      const out = queued.subarray(0, n);
      queued = queued.subarray(n);
      resolve(out);
    }
  });
  return (n) =>
    new Promise((resolve, reject) => {
      if (queued.length >= n) {
        const out = queued.subarray(0, n);
        queued = queued.subarray(n);
        resolve(out);
        return;
      }
      want = { n, resolve };
      socket.once('error', reject);
    });
}

export async function closeLikeTheUser(windowId, display = process.env.DISPLAY) {
  const number = Number(/:(\d+)/.exec(display ?? '')?.[1]);
  if (!Number.isInteger(number)) throw new Error(`no X display in ${display}`);
  const socket = net.createConnection(`/tmp/.X11-unix/X${number}`);
  await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
  const read = reader(socket);
  try {
    // Connection set-up, little-endian.
    const cookie = cookieFor(number);
    const name = Buffer.from(cookie ? 'MIT-MAGIC-COOKIE-1' : '');
    const data = cookie ?? Buffer.alloc(0);
    const setup = Buffer.alloc(12 + name.length + pad(name.length) + data.length + pad(data.length));
    setup.write('l', 0);
    setup.writeUInt16LE(11, 2);
    setup.writeUInt16LE(0, 4);
    setup.writeUInt16LE(name.length, 6);
    setup.writeUInt16LE(data.length, 8);
    name.copy(setup, 12);
    data.copy(setup, 12 + name.length + pad(name.length));
    socket.write(setup);
    const head = await read(8);
    const rest = await read(head.readUInt16LE(6) * 4);
    if (head[0] !== 1) throw new Error(`X connection refused: ${rest.toString('latin1').replace(/\0+$/, '')}`);

    const intern = async (atomName) => {
      const text = Buffer.from(atomName);
      const request = Buffer.alloc(8 + text.length + pad(text.length));
      request[0] = 16; // InternAtom
      request[1] = 0; // create it when missing
      request.writeUInt16LE(request.length / 4, 2);
      request.writeUInt16LE(text.length, 4);
      text.copy(request, 8);
      socket.write(request);
      const reply = await read(32);
      if (reply[0] !== 1) throw new Error(`InternAtom ${atomName} failed (${reply[1]})`);
      return reply.readUInt32LE(8);
    };
    const protocols = await intern('WM_PROTOCOLS');
    const deleteWindow = await intern('WM_DELETE_WINDOW');

    const send = Buffer.alloc(44);
    send[0] = 25; // SendEvent
    send[1] = 0; // no propagation
    send.writeUInt16LE(11, 2);
    send.writeUInt32LE(Number(windowId), 4);
    send.writeUInt32LE(0, 8); // no mask: to the client that made the window
    send[12] = 33; // ClientMessage
    send[13] = 32; // format
    send.writeUInt32LE(Number(windowId), 16);
    send.writeUInt32LE(protocols, 20);
    send.writeUInt32LE(deleteWindow, 24);
    send.writeUInt32LE(0, 28); // CurrentTime
    socket.write(send);

    // GetInputFocus: its reply comes once the server has handled the event before it.
    const sync = Buffer.alloc(4);
    sync[0] = 43;
    sync.writeUInt16LE(1, 2);
    socket.write(sync);
    const reply = await read(32);
    if (reply[0] !== 1) throw new Error(`X error ${reply[1]} sending the close request`);
  } finally {
    socket.destroy();
  }
}
