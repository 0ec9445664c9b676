// The game server with real players: two chromium pages as the two seats
// of a room play a whole (short) game and a third page watches it; a page
// and a terminal client in tmux share another room; a page with a wrong
// token is refused. The server is the real binary on a free port.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { offeredSquare, pressKey, readScreen, typeScript } from './harness.mjs';
import {
  launchChromium, makeRoom as startRoom, openLink as openPage, skipUnlessServerReady,
  startServer,
} from './game_server.mjs';

skipUnlessServerReady();

const GAME = process.env.NOVAROUTE_PROGRAM ?? '';

let server;
let base;
let browser;
let data;
const TMUX = ['-L', `novaroute-server-test-${process.pid}`, '-f', '/dev/null'];

before(async () => {
  data = mkdtempSync(join(tmpdir(), 'novaroute-rooms-'));
  ({ server, base } = await startServer(data));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
  try {
    execFileSync('tmux', [...TMUX, 'kill-server'], { stdio: 'ignore' });
  } catch {
    // no tmux server was started
  }
  if (data) {
    rmSync(data, { recursive: true, force: true });
  }
});

const makeRoom = (players, computers = 0) => startRoom(base, players, computers);

const openLink = (url) => openPage(browser, url);

async function text(player) {
  return (await readScreen(player)).text.map((row) => row.trimEnd());
}

// Waits until the screen's text matches.
async function waitForText(player, pattern, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    // nothing to read before the first frame has built the rows
    const rows = await text(player).catch(() => []);
    if (pattern.test(rows.join('\n'))) {
      return rows;
    }
    if (Date.now() > until) {
      assert.fail(`no ${pattern} on the screen:\n${rows.join('\n')}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The room's state as the page's bar holds it.
function bar(player) {
  return player.page.evaluate(() => {
    const room = document.getElementById('room');
    return { text: room?.textContent ?? '', turn: Number(room?.dataset.turn ?? 0),
             connected: room?.dataset.connected === 'yes' };
  });
}

async function waitForBar(player, holds, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const state = await bar(player);
    if (holds(state)) {
      return state;
    }
    if (Date.now() > until) {
      assert.fail(`the bar never came to it: ${JSON.stringify(state)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('the game server', () => {
  it('two pages play a whole game as the two seats while a third watches', async () => {
    const room = await makeRoom(2);
    const seats = [await openLink(room.seats[0]), await openLink(room.seats[1])];
    const watcher = await openLink(room.watch);
    await waitForText(seats[0], /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    // seat 2's keys at seat 1's prompt are dropped, and the page says so
    await typeScript(seats[1], 'EVE');
    await waitForBar(seats[1], (state) => /Not your turn/.test(state.text));
    await typeScript(seats[0], 'ANN\r');
    await waitForText(seats[1], /PLAYER {2}2 WHAT IS YOUR NAME\?/);
    // the host shortens the game to two moves: one each
    await pressKey(seats[0], 'F1');
    await typeScript(seats[1], 'BOB\r');
    await waitForText(seats[0], /New maximum=/);
    await typeScript(seats[0], '2\r');

    // Whoever's prompt it is answers it once the line editor waits: the
    // first offered square, no shares, no other game.
    const until = Date.now() + 120000;
    for (;;) {
      assert.ok(Date.now() < until, 'the game did not end in two minutes');
      const state = await bar(seats[0]);
      if (/ended/.test(state.text)) {
        break;
      }
      const mover = seats[state.turn - 1];
      const screen = state.turn > 0 ? await readScreen(mover) : null;
      if (!screen?.cursor) {
        await pause(100);
        continue;
      }
      const rows = screen.text;
      const prompt = rows[screen.cursor.row - 1];
      if (/ANOTHER GAME\?/.test(prompt)) {
        await typeScript(seats[0], 'N\r');
      } else if (/WHAT IS YOUR MOVE\?/.test(prompt)) {
        await typeScript(mover, `${offeredSquare(rows)}\r`);
      } else {
        await typeScript(mover, '\r');
      }
      await pause(300);
    }
    await waitForBar(seats[0], (s) => /ended/.test(s.text));
    const last = await waitForText(seats[0], /NET WORTH/);
    assert.ok(last.some((row) => /^ANN /.test(row)) && last.some((row) => /^BOB /.test(row)));
    assert.ok(!last.join('\n').includes('EVE'));
    // everyone saw the same last screen
    assert.deepEqual(await text(seats[1]), last);
    assert.deepEqual(await text(watcher), last);
    assert.match((await bar(watcher)).text, /Watching/);
    for (const player of [...seats, watcher]) {
      assert.deepEqual(player.errors, []);
    }
  });

  it('a page and a terminal client share a room and one screen', async () => {
    const room = await makeRoom(2);
    const page = await openLink(room.seats[0]);
    execFileSync('tmux', [...TMUX, 'new-session', '-d', '-x', '80', '-y', '30',
                          'env', 'TERM=tmux-256color', 'LANG=C.UTF-8', GAME,
                          '--join', room.seats[1]]);
    await waitForText(page, /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await typeScript(page, 'ANN\r');
    const capture = () => execFileSync('tmux', [...TMUX, 'capture-pane', '-p'],
                                       { encoding: 'utf8' });
    const until = Date.now() + 15000;
    while (!/PLAYER {2}2 WHAT IS YOUR NAME\?/.test(capture())) {
      assert.ok(Date.now() < until, `the terminal never got the prompt:\n${capture()}`);
      await pause(50);
    }
    execFileSync('tmux', [...TMUX, 'send-keys', 'B', 'O', 'B', 'Enter']);
    const rows = await waitForText(page, /WHAT IS YOUR MOVE\?/);
    // the terminal shows the page's screen at the left of its 80 x 30,
    // the room's panel beside it
    const shown = capture().split('\n').map((row) => row.slice(0, 40).trimEnd());
    const map = rows.slice(0, 20).join('\n');
    assert.ok(shown.join('\n').includes(map), `the terminal shows:\n${capture()}`);
    const title = execFileSync('tmux', [...TMUX, 'display', '-p', '#{pane_title}'],
                               { encoding: 'utf8' });
    assert.match(title, /NOVAROUTE: seat 2/);
  });

  it("the page's Play with friends makes a room, goes into seat 1 and shows its links", async () => {
    const lobby = await openLink(`${base}/`);
    await lobby.page.click('#friends');
    await lobby.page.select('#friends-panel select', '3');
    await lobby.page.click('#friends-panel button');
    await lobby.page.waitForFunction(() => /\/seat\/1$/.test(window.location.pathname),
                                     { timeout: 10000 });
    await waitForBar(lobby, (state) => /seat 1 of 3/.test(state.text));
    await lobby.page.click('#friends');
    const links = await lobby.page.$$eval('#friends-links .room-link',
                                           (anchors) => anchors.map((a) => a.href));
    // the friends' seats, the watch link, then the host's own
    assert.equal(links.length, 4);
    assert.match(links[0], /\/room\/[0-9a-f]{16}\/seat\/2#[0-9a-f]{32}$/);
    assert.match(links[1], /\/seat\/3#/);
    assert.match(links[2], /\/room\/[0-9a-f]{16}\/watch$/);
    assert.equal(links[3], lobby.page.url());
    const seat = await openLink(links[1]);
    await waitForBar(seat, (state) => /seat 3 of 3/.test(state.text));
    assert.deepEqual(lobby.errors, []);
  });

  it('a page with a wrong token is refused and types nothing', async () => {
    const room = await makeRoom(2);
    const wrong = room.seats[0].replace(/#.*/, `#${'0'.repeat(32)}`);
    const page = await openLink(wrong);
    await waitForBar(page, (state) => /this link's seat key is wrong/.test(state.text));
    const right = await openLink(room.seats[0]);
    await waitForText(right, /PLAYER {2}1 WHAT IS YOUR NAME\?/);
  });
  it('chat goes between two pages and a terminal, hostile text shown inert', async () => {
    const room = await makeRoom(3);
    const pages = [await openLink(room.seats[0]), await openLink(room.seats[1])];
    execFileSync('tmux', [...TMUX, 'new-session', '-d', '-s', 'chat', '-x', '80', '-y', '24',
                          'env', 'TERM=tmux-256color', 'LANG=C.UTF-8', GAME,
                          '--join', room.seats[2]]);
    const capture = () => execFileSync('tmux', [...TMUX, 'capture-pane', '-p', '-t', 'chat'],
                                       { encoding: 'utf8' });
    async function waitForTerminal(pattern) {
      const until = Date.now() + 15000;
      while (!pattern.test(capture())) {
        assert.ok(Date.now() < until, `no ${pattern} at the terminal:\n${capture()}`);
        await pause(50);
      }
    }
    const chatLines = (player) => player.page.$$eval('[data-chat-log] li',
                                                     (items) => items.map((li) => li.textContent));
    async function waitForChat(player, pattern) {
      const until = Date.now() + 15000;
      for (;;) {
        const found = (await chatLines(player)).find((line) => pattern.test(line));
        if (found !== undefined) {
          return found;
        }
        assert.ok(Date.now() < until, `no ${pattern} in the chat: ${await chatLines(player)}`);
        await pause(50);
      }
    }
    await waitForText(pages[0], /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await waitForTerminal(/you are seat 3/);

    // Markup, terminal escapes, a title's command, direction overrides and
    // 10,000 characters, set in the field as a paste would
    const hostile = '<img src=x onerror="window.pwned=1">\u001b[2J\u001b]2;owned\u0007' +
                    '\u202eevil\u202c\u2066' + 'x'.repeat(10000);
    await pages[0].page.evaluate((value) => {
      const input = document.querySelector('input[name="chat"]');
      input.value = value;
      input.form.requestSubmit();
    }, hostile);
    for (const player of pages) {
      const line = await waitForChat(player, /^seat 1: /);
      const said = line.slice('seat 1: '.length);
      assert.ok(said.startsWith('<img src=x onerror="window.pwned=1">[2J]2;ownedevilx'), said);
      assert.doesNotMatch(said, /[\u0000-\u001f\u007f-\u009f\u202a-\u202e\u2066-\u2069]/);
      assert.ok(Array.from(said).length <= 200, `${Array.from(said).length} characters`);
      assert.deepEqual(await player.page.evaluate(() => [
        document.querySelectorAll('[data-chat-log] img, [data-chat-log] [onerror]').length,
        typeof window.pwned]), [0, 'undefined']);
    }
    // the terminal shows it beside the game, whose screen it leaves alone
    await waitForTerminal(/seat 1: <img src=x/);
    assert.match(capture(), /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    const title = execFileSync('tmux', [...TMUX, 'display', '-p', '-t', 'chat', '#{pane_title}'],
                               { encoding: 'utf8' });
    assert.doesNotMatch(title, /owned/);

    // the terminal talks: Tab, the line, Enter
    execFileSync('tmux', [...TMUX, 'send-keys', '-t', 'chat', 'Tab']);
    execFileSync('tmux', [...TMUX, 'send-keys', '-t', 'chat', '-l', 'hello from the terminal']);
    execFileSync('tmux', [...TMUX, 'send-keys', '-t', 'chat', 'Enter']);
    await waitForChat(pages[0], /^seat 3: hello from the terminal$/);
    await waitForChat(pages[1], /^seat 3: hello from the terminal$/);

    // a page's typing in the field is the chat's, not the game's
    await pages[1].page.click('input[name="chat"]');
    await pages[1].page.keyboard.type('hi all');
    await pages[1].page.keyboard.press('Enter');
    await waitForTerminal(/seat 2: hi all/);
    assert.doesNotMatch((await bar(pages[1])).text, /Not your turn/);
    await waitForText(pages[0], /PLAYER {2}1 WHAT IS YOUR NAME\? *$/m);
    for (const player of pages) {
      assert.deepEqual(player.errors, []);
    }
  });
});
