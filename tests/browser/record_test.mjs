// The game kept in the browser: a reload mid-line or right after an answer
// comes back to the very screen, and the game goes on as if nothing had
// happened; a record moves between the terminal and the page both ways;
// a bad record is told in the bar, with its line, and kept as it was.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { crc32 } from 'node:zlib';

import { SOURCE, keptGames, launchBrowser, openGame, pressKey, readScreen, scriptKeys,
         skipUnlessReady, typeScript, waitForKeyWait, waitUntil } from './harness.mjs';
import { readScript } from './scenarios.mjs';

skipUnlessReady();

const PROGRAM = process.env.NOVAROUTE_PROGRAM ?? join(SOURCE, 'build', 'novaroute');
const SCRIPT = readScript(join(SOURCE, 'tests', 'scenarios', 'two_players_f1', 'script'));
// the set-up and the first three turns, before its F1
const KEYS = scriptKeys(SCRIPT.keys).slice(0, 40);
const CLOCK = SCRIPT.time;

let session;
let folder;
before(async () => {
  session = await launchBrowser();
  folder = mkdtempSync(join(tmpdir(), 'novaroute-record-'));
});
after(async () => {
  await session?.close();
  rmSync(folder, { recursive: true, force: true });
});

const status = (game) => game.page.$eval('#status', (e) => (e.hidden ? '' : e.textContent));

// Opens a file through the page's "Open game", which starts the page again.
async function openFile(game, file) {
  const input = await game.page.$('#open-file');
  await Promise.all([game.page.waitForNavigation(), input.uploadFile(file)]);
  await waitUntil(game, () => document.getElementById('screen').dataset.state);
}

// The record as "Download game" saves it.
async function download(game) {
  const into = mkdtempSync(join(folder, 'download-'));
  const cdp = await session.browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: into, browserContextId: game.page.browserContext().id,
  });
  await game.page.click('#download-button');
  for (let tries = 0; tries < 200; ++tries) {
    const files = readdirSync(into).filter((name) => name.endsWith('.rec'));
    if (files.length) {
      return join(into, files[0]);
    }
    await new Promise((done) => setTimeout(done, 25));
  }
  throw new Error('nothing was downloaded');
}

describe('kept game', () => {
  it('comes back after a reload mid-line and right after an answer, and goes on the same',
     async () => {
       // the same keys without a reload
       const reference = await openGame(session, { time: CLOCK });
       const screens = [];
       for (let wait = 0; wait < KEYS.length; ++wait) {
         await waitForKeyWait(reference, wait);
         screens.push(await readScreen(reference));
         await pressKey(reference, KEYS[wait]);
       }
       await waitForKeyWait(reference, KEYS.length);
       screens.push(await readScreen(reference));
       await reference.page.close();

       const game = await openGame(session, { time: CLOCK });
       const lastEnter = (before) => KEYS.lastIndexOf('Enter', before - 1);
       // mid-line at a name, right after an Enter (not waiting for the
       // game to take it), and mid-line at a purchase
       const reloads = new Set([
         KEYS.indexOf('Enter', 3) + 2,
         KEYS.indexOf('Enter', 12),
         lastEnter(30) + 1,
       ]);
       let key = 0;
       let base = 0;  // the keys before the page last started
       while (key < KEYS.length) {
         await waitForKeyWait(game, key - base);
         assert.deepEqual(await readScreen(game), screens[key], `at key ${key}`);
         await pressKey(game, KEYS[key]);
         ++key;
         if (reloads.has(key - 1)) {
           reloads.delete(key - 1);
           await game.page.reload();
           // a line being typed is lost, every answer taken is kept
           if (KEYS[key - 1] !== 'Enter') {
             key = lastEnter(key) + 1;
           }
           base = key;
           await waitForKeyWait(game, 0);
           assert.match(await status(game), /Your game goes on where it stood/);
         }
       }
       await waitForKeyWait(game, key - base);
       assert.deepEqual(await readScreen(game), screens[key]);
       assert.equal(reloads.size, 0);
       assert.deepEqual(game.errors, []);
       await game.page.close();
     });

  it('comes back after the browser was killed', async () => {
    const profile = mkdtempSync(join(folder, 'profile-'));
    const killed = await launchBrowser({ userDataDir: profile });
    const game = await openGame(killed, { time: CLOCK, context: killed.browser.defaultBrowserContext() });
    const keys = KEYS.slice(0, KEYS.indexOf('Enter', 12) + 1);
    for (let key = 0; key < keys.length; ++key) {
      await waitForKeyWait(game, key);
      await pressKey(game, keys[key]);
    }
    await waitForKeyWait(game, keys.length);
    const screen = await readScreen(game);
    // the last answer on the disk: a crash in the milliseconds before
    // that loses it
    await waitUntil(game, () => new Promise((done) => {
      indexedDB.open('novaroute', 1).onsuccess = (event) => {
        const get = event.target.result.transaction('records').objectStore('records').get('game');
        get.onsuccess = () => done(get.result === localStorage.getItem('novaroute-game'));
      };
    }));
    killed.browser.process().kill('SIGKILL');
    killed.server.close();

    const again = await launchBrowser({ userDataDir: profile, port: Number(new URL(killed.url).port) });
    try {
      const back = await openGame(again, { time: CLOCK, context: again.browser.defaultBrowserContext() });
      assert.match(await status(back), /Your game goes on where it stood/);
      assert.deepEqual(await readScreen(back), screen);
    } finally {
      await again.close();
    }
  });

  it('is played in one tab at a time', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, '2\r'));
    const other = await game.page.browserContext().newPage();
    await other.goto(game.page.url());
    await other.waitForFunction(() => /another tab/.test(document.getElementById('status').textContent));
    assert.equal(await other.$eval('#screen', (e) => e.dataset.state), undefined);
    await game.page.close();
    await other.waitForFunction(() => document.getElementById('screen').dataset.state === 'running');
    await other.close();
  });

  it('keeps the computers and their pace of the address in its record', async () => {
    const game = await openGame(session, { time: CLOCK, query: '?computer=1&pace=0' });
    await waitForKeyWait(game, await typeScript(game, '2\rANN\r'));
    const record = (await keptGames(game)).game;
    assert.match(record, /^[0-9a-f]{8} computers 1$/m);
    assert.match(record, /^[0-9a-f]{8} pace 0$/m);
    await game.page.close();
  });
});

// The record's lines with their checksums made again: each line's CRC-32
// goes on from the one before.
function rechain(text) {
  const lines = text.split('\n');
  let chain = crc32(lines[0]);
  return [lines[0], ...lines.slice(1, -1).map((line) => {
    const body = line.slice(9);
    chain = crc32(body, chain);
    return `${chain.toString(16).padStart(8, '0')} ${body}`;
  }), ''].join('\n');
}

const lineOf = (text, pattern) => text.split('\n').findIndex((line) => pattern.test(line)) + 1;

describe('records moved and refused', () => {
  function tmux(socket, ...args) {
    return execFileSync('tmux', ['-L', socket, '-f', '/dev/null', ...args], { encoding: 'utf8' });
  }

  // The terminal game in a 40 x 25 tmux window: its lines as it shows them.
  async function terminal(socket, state, args) {
    tmux(socket, 'new-session', '-d', '-x', '40', '-y', '25',
         `env LANG=C.UTF-8 XDG_STATE_HOME=${state} ${PROGRAM} ${args}`);
    const shown = () => tmux(socket, 'capture-pane', '-p').split('\n').slice(0, 25);
    return {
      shown,
      type: (text) => tmux(socket, 'send-keys', '-l', text),
      enter: () => tmux(socket, 'send-keys', 'Enter'),
      async until(pattern) {
        for (let tries = 0; tries < 400; ++tries) {
          if (pattern.test(shown().join('\n'))) {
            return;
          }
          await new Promise((done) => setTimeout(done, 25));
        }
        throw new Error(`the terminal never showed ${pattern}:\n${shown().join('\n')}`);
      },
      close: () => tmux(socket, 'kill-server'),
    };
  }

  const rows = (screen) => screen.map((row) => row.trimEnd());

  it('goes on in the page with a terminal\'s game, and at the terminal with the page\'s',
     { skip: !existsSync(PROGRAM) || !existsSync('/usr/bin/tmux') ? 'no novaroute or tmux' : false },
     async () => {
       const socket = `novaroute-record-${process.pid}`;
       const kept = join(folder, 'terminal.rec');
       const term = await terminal(socket, join(folder, 'state-1'), `--record ${kept}`);
       await term.until(/HOW MANY PLAYERS/);
       for (const answer of ['2', 'ANN', 'BOB']) {
         term.type(answer);
         term.enter();
       }
       await term.until(/WHAT IS YOUR MOVE\?/);
       const left = rows(term.shown());
       term.close();  // the terminal closed under the game

       const game = await openGame(session, { time: CLOCK });
       await openFile(game, kept);
       await waitForKeyWait(game, 0);
       assert.match(await status(game), /terminal\.rec is opened\. Your game goes on where it stood, at move 0 of 48/);
       assert.deepEqual(rows((await readScreen(game)).text), left);
       // on in the page: a report at the move, an answer taken
       await waitForKeyWait(game, await typeScript(game, 'T\r'));
       const page = rows((await readScreen(game)).text);
       const downloaded = await download(game);
       await game.page.close();

       const again = await terminal(socket, join(folder, 'state-2'), `--resume ${downloaded}`);
       await again.until(/TOTAL|STOCK/);
       assert.deepEqual(rows(again.shown()), page);
       again.close();
     });

  it('plays a finished game\'s record back, then comes back to the kept game', async () => {
    // the computers play a game cut short to one move with F1
    const finished = await openGame(session, { time: CLOCK, query: '?computer=2&pace=0' });
    await typeScript(finished, '2\r<F1>');
    await waitUntil(finished, () => /New maximum=/.test(document.getElementById('screen').textContent));
    await typeScript(finished, '1\r');
    await waitUntil(finished, () => /ANOTHER GAME\?/.test(document.getElementById('screen').textContent));
    await typeScript(finished, 'N\r');
    await waitUntil(finished, () => document.getElementById('screen').dataset.state === 'ended');
    const last = (await readScreen(finished)).text;
    assert.match(await status(finished), /^The game has ended/);
    const file = await download(finished);
    assert.match(readFileSync(file, 'utf8'), /^[0-9a-f]{8} end\n$/m);
    await finished.page.close();

    const game = await openGame(session, { time: CLOCK, query: '?pace=0' });
    await waitForKeyWait(game, await typeScript(game, '2\rANN\r'));
    const kept = await readScreen(game);
    await openFile(game, file);
    // at pace 0 it may stand at its end already
    assert.match(await status(game), /(is|has been) played back/);
    await waitUntil(game, () => /has been played back/.test(document.getElementById('status').textContent));
    assert.deepEqual((await readScreen(game)).text, last);
    await Promise.all([game.page.waitForNavigation(), pressKey(game, 'Enter')]);
    await waitForKeyWait(game, 0);
    assert.match(await status(game), /Your game goes on where it stood/);
    assert.deepEqual(await readScreen(game), kept);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('goes on with a record of before whose screens have changed, and says so in the bar', async () => {
    // A two-player game kept by the last build of format 2, as if the
    // screens had changed since it was made.
    const before = readFileSync(join(SOURCE, 'tests', 'record', 'kept', 'format2-people.rec'),
                                'utf8');
    const file = join(folder, 'before.rec');
    writeFileSync(file, rechain(before.replace(/ rules 1\n/, ' rules 0\n')));
    const game = await openGame(session, { time: CLOCK });
    await openFile(game, file);
    await waitForKeyWait(game, 0);
    assert.match(await status(game),
                 new RegExp('^before\\.rec is opened\\. Your game goes on where it stood, at move ' +
                            '\\d+ of 48\\. Line 7: the game was kept when its screens were ' +
                            'otherwise: their digests are set aside'));
    await waitForKeyWait(game, await typeScript(game, 'T\r'));
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('drops a line torn as it was written, says so in the bar, and goes on', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, '2\rANN\rBOB\r'));
    const screen = await readScreen(game);
    const record = (await keptGames(game)).game;
    const file = join(folder, 'torn.rec');
    writeFileSync(file, `${record}0c0ffee0 a 1`);
    await openFile(game, file);
    await waitForKeyWait(game, 0);
    assert.match(await status(game),
                 new RegExp('^torn\\.rec is opened\\. The kept game\'s last line was cut short as ' +
                            'it was written, and is dropped\\. Your game goes on where it stood'));
    assert.deepEqual(await readScreen(game), screen);
    assert.equal((await keptGames(game)).game, record);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('refuses a bad record with its line, in the bar, and keeps the game', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, '2\rANN\rBOB\r'));
    const screen = await readScreen(game);
    const record = (await keptGames(game)).game;
    const answer = lineOf(record, / a p [0-9a-f]{8} ANN\\r$/);
    const cases = [
      ['not a record', 'Dear diary\n', 1, /not a game record/],
      ['a changed answer', record.replace('ANN\\r', 'ANA\\r'), answer, /checksum/],
      ['another rules version', rechain(record.replace(/ rules 1\n/, ' rules 999\n')),
       lineOf(record, / rules /), /rules version 999/],
      ['another game at an answer',
       rechain(record.replace(/ a p [0-9a-f]{8} ANN/, ' a p 00000000 ANN')), answer,
       /goes another way/],
    ];
    for (const [what, text, line, pattern] of cases) {
      const file = join(folder, 'bad.rec');
      writeFileSync(file, text);
      await openFile(game, file);
      await waitForKeyWait(game, 0);
      const said = await status(game);
      assert.match(said, new RegExp(`^bad\\.rec cannot be opened: line ${line}: `), what);
      assert.match(said, pattern, what);
      assert.match(said, /Your game goes on where it stood/, what);
      assert.deepEqual(await readScreen(game), screen, what);
      assert.equal((await keptGames(game)).game, record, what);
    }

    // the kept record itself damaged: told, kept, and put aside for a new game
    const damaged = record.replace('BOB\\r', 'BOD\\r');
    await game.page.evaluate((text) => new Promise((done) => {
      indexedDB.open('novaroute', 1).onsuccess = (event) => {
        const transaction = event.target.result.transaction('records', 'readwrite');
        transaction.objectStore('records').put(text, 'game');
        transaction.oncomplete = done;
      };
    }), damaged);
    await game.page.reload();
    await waitUntil(game, () => /cannot go on/.test(document.getElementById('status').textContent));
    assert.match(await status(game),
                 new RegExp(`^The kept game cannot go on: line ${lineOf(record, /BOB/)}: .*checksum.*` +
                            'It is kept as it was\\. New game$'));
    await pressKey(game, 'Enter');
    assert.equal((await keptGames(game)).game, damaged);
    await Promise.all([game.page.waitForNavigation(), game.page.click('#status button')]);
    await waitForKeyWait(game, 0);
    assert.equal((await readScreen(game)).text[0].trimEnd(), 'HOW MANY PLAYERS (2-4)?');
    const games = await keptGames(game);
    assert.equal(games.game, undefined);
    assert.deepEqual(Object.entries(games).filter(([key]) => key.startsWith('aside-'))
        .map(([, value]) => value), [damaged]);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });
});
