// Rooms as friends apart meet them: the host's page goes into seat 1 and
// shows the seats' codes, a friend joins by a code (a wrong one refused,
// and held back after a few), keys typed while the server was down count
// only where the room still waited for them, and each failure says what
// it is. The server is the real binary, killed and started again on its
// port and folder.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { offeredSquare, readScreen, typeScript } from './harness.mjs';
import {
  launchChromium, makeRoom as startRoom, openLink as openPage, skipUnlessServerReady,
  startServer as startGameServer,
} from './game_server.mjs';

skipUnlessServerReady();

let server;
let base;
let port = 0;
let browser;
let data;

// The server on `port` (0: a free one) and the rooms' folder.
async function startServer() {
  ({ server, base, port } = await startGameServer(data, port));
}

function killServer() {
  const gone = new Promise((resolve) => server.once('exit', resolve));
  server.kill('SIGKILL');
  return gone;
}

before(async () => {
  data = mkdtempSync(join(tmpdir(), 'novaroute-rooms-'));
  await startServer();
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
  if (data) {
    rmSync(data, { recursive: true, force: true });
  }
});

const makeRoom = (players, computers = 0) => startRoom(base, players, computers);

const openLink = (url) => openPage(browser, url);

async function waitForText(player, pattern, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const rows = (await readScreen(player).catch(() => ({ text: [] }))).text;
    if (pattern.test(rows.join('\n'))) {
      return rows;
    }
    if (Date.now() > until) {
      assert.fail(`no ${pattern} on the screen:\n${rows.join('\n')}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

function barText(player) {
  return player.page.evaluate(() => document.getElementById('room')?.textContent ?? '');
}

async function waitForBar(player, pattern, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const text = await barText(player);
    if (pattern.test(text)) {
      return text;
    }
    if (Date.now() > until) {
      assert.fail(`the bar never said ${pattern}: ${text}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Both named, at the first move; whose move it is and the screen.
async function nameBoth(one, two) {
  await waitForText(one, /PLAYER {2}1 WHAT IS YOUR NAME\?/);
  await typeScript(one, 'ANN\r');
  await waitForText(two, /PLAYER {2}2 WHAT IS YOUR NAME\?/);
  await typeScript(two, 'BOB\r');
  const rows = await waitForText(one, /(ANN|BOB) M=MAP/);
  return { mover: /ANN M=MAP/.test(rows.join('\n')) ? 1 : 2, rows };
}

// Code joins in the lobby's panel; what it says.
async function joinByCode(lobby, code) {
  await lobby.page.$eval('#join-form input[name="code"]', (input, value) => {
    input.value = value;
  }, code);
  await lobby.page.$eval('#join-said', (said) => {
    said.textContent = '';
  });
  await lobby.page.click('#join-form button[type="submit"]');
  await lobby.page.waitForFunction(
      () => !/^(|Looking for the room…)$/.test(document.getElementById('join-said')?.textContent ?? '') ||
            /\/room\//.test(window.location.pathname),
      { timeout: 10000 });
  return lobby.page.evaluate(() => document.getElementById('join-said')?.textContent ?? '');
}

describe('rooms for friends apart', () => {
  it('the host goes into seat 1 and a friend joins by the code it shows', async () => {
    const host = await openLink(`${base}/`);
    await host.page.click('#friends');
    await host.page.select('#friends-panel select', '3');
    await host.page.click('#friends-panel button');
    await host.page.waitForFunction(() => /\/seat\/1$/.test(window.location.pathname),
                                    { timeout: 10000 });
    await waitForBar(host, /seat 1 of 3/);
    await host.page.click('#friends');
    const codes = await host.page.$$eval('#friends-links .room-code', (shown) =>
      shown.map((code) => code.textContent));
    assert.equal(codes.length, 3);  // seats 2 and 3, then the host's own
    for (const code of codes) {
      assert.match(code, /^[2-9A-HJ-NP-Z]{10}$/);
    }

    // A friend types seat 2's code, in lower case, into another tab.
    const friend = await openLink(`${base}/`);
    await friend.page.click('#friends');
    await joinByCode(friend, codes[0].toLowerCase());
    await friend.page.waitForFunction(() => /\/seat\/2$/.test(window.location.pathname),
                                      { timeout: 10000 });
    await waitForBar(friend, /seat 2 of 3/);
    await waitForText(host, /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await typeScript(host, 'ANN\r');
    await waitForText(friend, /PLAYER {2}2 WHAT IS YOUR NAME\?/);
    assert.deepEqual([...host.errors, ...friend.errors], []);
  });

  it('a wrong code is refused, and after ten the right one waits too', async () => {
    const room = await makeRoom(2);
    const lobby = await openLink(`${base}/`);
    await lobby.page.click('#friends');
    // Earlier tests spent none: each address has ten.
    for (let k = 0; k < 10; ++k) {
      assert.match(await joinByCode(lobby, '2222222222'), /No room has this code/);
    }
    assert.match(await joinByCode(lobby, room.codes[1]), /Too many wrong codes from here: try again in \d+ s/);
    assert.match(lobby.page.url(), /\/$/);
  });

  it('keys typed while the server is down count only where the room still waits', async () => {
    const room = await makeRoom(2);
    const pages = [await openLink(room.seats[0]), await openLink(room.seats[1])];
    const { mover, rows } = await nameBoth(pages[0], pages[1]);
    const moving = pages[mover - 1];
    const other = pages[2 - mover];
    await killServer();
    await waitForBar(moving, /lost|cannot be reached/);
    await waitForBar(other, /lost|cannot be reached/);
    // The other page stays cut off until the room has gone on.
    await other.page.evaluate(() => {
      window.RealWebSocket = window.WebSocket;
      window.WebSocket = class {
        constructor() {
          setTimeout(() => this.onclose?.({}), 10);
        }
        send() {}
      };
      window.WebSocket.OPEN = 1;
    });
    await typeScript(other, 'X');
    const square = offeredSquare(rows);
    await typeScript(moving, `${square}\r`);
    await waitForBar(moving, /3 keys typed meanwhile, sent when the link is back/);
    await startServer();
    // the move is made: the screen goes on from the one it had
    const before = rows.join('\n');
    const until = Date.now() + 20000;
    while ((await readScreen(moving).catch(() => ({ text: rows }))).text.join('\n') === before) {
      assert.ok(Date.now() < until, 'the move typed while the server was down was not taken');
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await other.page.evaluate(() => {
      window.beeps = 0;
      const page = window.novaroute.page;
      const beep = page.beep;
      page.beep = () => {
        window.beeps += 1;
        beep();
      };
      window.WebSocket = window.RealWebSocket;
    });
    await waitForBar(other, /A key typed while the link was down was not taken: the game had gone on/,
                     20000);
    assert.equal(await other.page.evaluate(() => window.beeps), 1);
  });

  it('a line of chat said while the server is down is sent when it is back', async () => {
    const room = await makeRoom(2);
    const pages = [await openLink(room.seats[0]), await openLink(room.seats[1])];
    await nameBoth(pages[0], pages[1]);
    const chat = (player) => player.page.$$eval('[data-chat-log] li', (lines) =>
      lines.map((line) => line.textContent));
    await pages[0].page.type('input[name="chat"]', 'see you');
    await pages[0].page.keyboard.press('Enter');
    await pages[1].page.waitForFunction(
      () => /see you/.test(document.querySelector('[data-chat-log]')?.textContent),
      { timeout: 10000, polling: 50 });
    await killServer();
    await waitForBar(pages[1], /lost|cannot be reached/);
    await pages[1].page.type('input[name="chat"]', 'back in a minute');
    await pages[1].page.keyboard.press('Enter');
    await waitForBar(pages[1], /1 line of chat said meanwhile, sent when the link is back/);
    await startServer();
    for (const player of pages) {
      await player.page.waitForFunction(
        () => /back in a minute/.test(document.querySelector('[data-chat-log]')?.textContent),
        { timeout: 20000, polling: 50 });
    }
    // each once, though the room sent its chat again to both new links
    for (const player of pages) {
      assert.deepEqual(await chat(player), ['ANN: see you', 'BOB: back in a minute']);
    }
    assert.deepEqual([...pages[0].errors, ...pages[1].errors], []);
  });

  it('each failure says what it is, and a hopeless link stops trying', async () => {
    const room = await makeRoom(2);
    const id = /\/room\/([0-9a-f]+)\//.exec(room.seats[0])[1];
    for (const url of [`${base}/room/0123456789abcdef/seat/1#${'0'.repeat(32)}`,
                       `${base}/room/${id}/seat/3#${'0'.repeat(32)}`]) {
      const page = await openLink(url);
      assert.match(await page.page.evaluate(() => document.body.textContent),
                   /This server has no such room or seat: check the link/);
      await page.page.close();
    }
    const wrong = await openLink(room.seats[0].replace(/#.*/, `#${'0'.repeat(32)}`));
    await waitForBar(wrong, /this link's seat key is wrong/);

    const seat = await openLink(room.seats[1]);
    await waitForBar(seat, /seat 2 of 2/);
    const who = await openLink(room.seats[0]);
    await waitForText(who, /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await typeScript(seat, 'E');  // seat 1's prompt
    await waitForBar(seat, /Not your turn: it is seat 1’s/);
    await typeScript(who, 'ANN\r');
    // The note goes once the turn has come, and the players are named.
    await waitForBar(seat, /^(?!.*Not your turn).*your turn/);
    await typeScript(seat, 'BOB\r');
    await waitForBar(who, /BOB’s turn|ANN’s turn|your turn/);

    await killServer();
    await waitForBar(seat, /The server cannot be reached: next try in \d+ s/, 20000);
    await startServer();
    await waitForBar(seat, /seat 2 of 2/, 20000);
  });
});
