// The game's story in the page: the chart at the end of a game against
// each player's worth taken from the game's state after every move, its
// size and labels at a laptop's and a phone's size, a touched or hovered
// move; a replay's keys, buttons and slider landing on the screen the
// game showed at that answer, the chart following it; and a room's watcher
// and seat following the chart as the game goes on.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, it } from 'node:test';

import {
  keptGames, launchBrowser, offeredSquare, openGame, pressKey, readScreen, scriptKeys, skipUnlessReady, SOURCE, typeScript, waitForKeyWait, waitUntil,
} from './harness.mjs';

skipUnlessReady();

const SERVER = process.env.NOVAROUTE_SERVER ?? '';
const SERVER_PAGE = process.env.NOVAROUTE_SERVER_PAGE ?? '';
const WORTHS = process.env.NOVAROUTE_WORTHS ??
    join(SOURCE, 'build', 'tests', 'browser', 'novaroute_worths');
const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
const LAPTOP = { width: 1280, height: 800 };
const PHONE = { width: 390, height: 844 };
// Two people over three moves (F1 in the first shortens the game), all of
// whose answers are taken.
const PEOPLE = scriptKeys('2\rANN\rBOB\r7<F1>H\r3\r1\r2C\r1\r1\r3F\r1\r1\rN\r');

let session;
let folder;
before(async () => {
  session = await launchBrowser();
  folder = mkdtempSync(join(tmpdir(), 'novaroute-story-'));
});
after(async () => {
  await session?.close();
  rmSync(folder, { recursive: true, force: true });
});

const until = (game, predicate, arg) =>
  game.page.waitForFunction(predicate, { timeout: 10000, polling: 25 }, arg);
const text = async (game) => (await readScreen(game)).text.join('\n');
const storyShown = (game) =>
  waitUntil(game, () => !document.getElementById('story').hidden);

// The finished game the page keeps, as a file.
async function keptFile(game, name) {
  await waitUntil(game, () => document.getElementById('status').textContent.includes('ended'));
  let kept;
  for (let tries = 0; tries < 100 && !kept; ++tries) {
    kept = (await keptGames(game))['last-1'];
    await new Promise((done) => setTimeout(done, 20));
  }
  assert.ok(kept, 'the finished game is kept');
  const file = join(folder, name);
  writeFileSync(file, kept);
  return file;
}

async function openFile(game, file) {
  const input = await game.page.$('#open-file');
  await Promise.all([game.page.waitForNavigation(), input.uploadFile(file)]);
}

// Each player's worth at every move of a record, from its game's state.
function worthsOf(file) {
  return execFileSync(WORTHS, [file], { encoding: 'utf8' }).trim().split('\n')
      .map((line) => line.split(' ').map(Number));
}

function sameWorths(chart, expected) {
  assert.equal(chart.length, expected[0].length);
  chart.forEach((points, p) => {
    assert.deepEqual(points.map(Math.fround), expected.map((w) => Math.fround(w[p])),
                     `player ${p + 1}`);
  });
}

// What the chart drew: each player's worth at every point, by move.
function drawn(game) {
  return game.page.$$eval('#story .story-player', (groups) => groups.map((group) =>
    [...group.querySelectorAll('circle')].map((dot) => Number(dot.dataset.worth))));
}

const box = (game, selector) => game.page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width };
});

// A PNG's width and height, from its header.
function pngSize(png) {
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

describe('the story', () => {
  it('charts every player\'s worth at every move of a whole game as its state had it, ' +
     'readable at a laptop\'s and a phone\'s size', async () => {
    // Three computers play a whole game, with its mergers and splits.
    const game = await openGame(session, { time: CLOCK, query: '?computer=3&pace=0',
                                           viewport: LAPTOP });
    await typeScript(game, '3\r');
    await waitUntil(game, () => /ANOTHER GAME\?/.test(document.getElementById('screen').textContent),
                    { timeout: 60000 });
    assert.ok(await game.page.$eval('#story', (e) => e.hidden), 'no chart during the game');
    await typeScript(game, 'N\r');
    await storyShown(game);
    const file = await keptFile(game, 'computers.rec');

    const expected = worthsOf(file);
    const players = expected[0].length;
    assert.equal(players, 3);
    assert.ok(expected.length > 40, `${expected.length} points`);
    sameWorths(await drawn(game), expected);
    const points = await game.page.$$eval('.story-points li', (items) => items.map((e) => e.textContent));
    assert.ok(points.some((line) => / merged into /.test(line)), points.join('\n'));
    assert.ok(points.some((line) => / split 2 for 1/.test(line)), points.join('\n'));

    // The names and net worths of the final table on the screen, beside it.
    const table = (await readScreen(game)).text
        .map((row) => /^(\S+)\s+\$ *\d+\s+\$ *\d+\s+\$ *(\d+)/.exec(row)).filter(Boolean)
        .map((found) => [found[1], Number(found[2])]);
    assert.equal(table.length, players);
    const legend = await game.page.$$eval('.story-legend li', (items) => items.map((item) =>
      [item.querySelector('.story-name').textContent,
       Number(item.querySelector('.story-worth').textContent.replace(/[^0-9]/g, ''))]));
    assert.deepEqual(legend.toSorted(), table.toSorted());
    const winner = table.toSorted((a, b) => b[1] - a[1])[0][0];
    assert.equal(await game.page.$eval('.story-verdict', (e) => e.textContent), `${winner} wins.`);

    for (const viewport of [LAPTOP, PHONE]) {
      await game.page.setViewport(viewport);
      // the screen fitted to its new stage (a page in the background may
      // get no frames to wait for)
      await new Promise((done) => setTimeout(done, 200));
      const png = await game.page.screenshot({ path: join(folder, `story-${viewport.width}.png`) });
      assert.deepEqual(pngSize(png), { width: viewport.width, height: viewport.height });
      // in a narrow window the story follows the screen, to scroll to
      await game.page.$eval('#story .story-chart', (e) => e.scrollIntoView({ block: 'nearest' }));
      const story = await box(game, '#story');
      const chartBox = await box(game, '#story .story-chart');
      const screen = await box(game, '#screen');
      const where = `at ${viewport.width} x ${viewport.height}`;
      // beside or below the screen, never over it, and all of it in the window
      assert.ok(story.left >= screen.right - 1 || story.top >= screen.bottom - 1,
                `${where}: ${JSON.stringify({ story, screen })}`);
      assert.ok(chartBox.left >= 0 && chartBox.right <= viewport.width, where);
      assert.ok(chartBox.top >= -1 && chartBox.bottom <= viewport.height + 1,
                `${where}: ${JSON.stringify(chartBox)}`);
      assert.ok(chartBox.width >= Math.min(300, viewport.width * 0.8), where);
      // every player's name at the end of their line, in letters one can read
      const labels = await game.page.$$eval('#story .story-chart text.story-name', (names) =>
        names.map((e) => ({ name: e.textContent, height: e.getBoundingClientRect().height })));
      assert.deepEqual(labels.map((l) => l.name).toSorted(), table.map((t) => t[0]).toSorted(),
                       where);
      assert.ok(labels.every((l) => l.height >= 10), `${where}: ${JSON.stringify(labels)}`);

      // a hovered or touched point tells its move and everyone's worth
      const move = 20;
      const dot = await game.page.$(`#story .story-player circle[data-move="${move}"]`);
      const { x, y } = await dot.boundingBox();
      if (viewport === PHONE) {
        // touch without the reload that a viewport with touch would cost
        await game.cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true });
        await game.page.touchscreen.tap(x + 1, y + 1);
      } else {
        await game.page.mouse.move(x + 1, y + 1);
      }
      const at = await game.page.$eval('.story-at', (e) => [e.dataset.move, e.textContent]);
      assert.equal(at[0], String(move), where);
      const [name] = table[0];
      const p = legend.findIndex((entry) => entry[0] === name);
      const dollars = Math.round(expected[move][p]).toLocaleString('en-US');
      assert.ok(at[1].includes(`${name} $${dollars}`), `${where}: ${at[1]}`);
    }
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('moves a replay by its keys, buttons and slider to the screen of each answer, ' +
     'the chart following', async () => {
    // A people's game, the screen at each answer noted as its Enter is typed.
    const game = await openGame(session, { time: CLOCK, query: '?pace=0', viewport: LAPTOP });
    const answers = [];
    for (let wait = 0; wait < PEOPLE.length; ++wait) {
      await waitForKeyWait(game, wait);
      if (PEOPLE[wait] === 'Enter') {
        answers.push(await text(game));
      }
      await pressKey(game, PEOPLE[wait]);
    }
    await waitUntil(game, () => document.getElementById('screen').dataset.state === 'ended');
    const last = await text(game);
    const file = await keptFile(game, 'people.rec');
    const total = answers.length;

    // Played back at pace 0, it stands at its end until a key.
    await openFile(game, file);
    let taken = 0;
    await waitForKeyWait(game, taken);
    await waitUntil(game, () => /has been played back/.test(document.getElementById('status').textContent));
    assert.equal(await text(game), last);
    await storyShown(game);
    const whole = Number(await game.page.$eval('#story', (e) => e.dataset.moves));
    assert.equal(whole, 3);
    assert.equal(await game.page.$eval('#replay-slider', (e) => e.max), String(total));

    const lands = async (how, act, answer) => {
      await act();
      await waitForKeyWait(game, ++taken);
      assert.equal(await text(game), answer === total + 1 ? last : answers[answer - 1],
                   `${how}: answer ${answer}`);
      if (answer <= total) {
        await until(game, (n) => document.getElementById('replay-slider').value === String(n),
                    answer);
      }
    };
    const slide = (answer) => () => game.page.$eval('#replay-slider', (slider, n) => {
      slider.value = n;
      slider.dispatchEvent(new Event('input'));
    }, answer);
    const button = (name) => () => game.page.click(`#replay button[data-key="${name}"]`);
    await lands('Left at the end', () => pressKey(game, 'ArrowLeft'), total - 1);
    await lands('the slider', slide(5), 5);
    // the chart as far as the replay has come: the first move is being made
    await waitUntil(game, () => document.getElementById('story').dataset.moves === '0');
    await lands('Right', () => pressKey(game, 'ArrowRight'), 6);
    await lands('Left', () => pressKey(game, 'ArrowLeft'), 5);
    await lands('the slider back', slide(2), 2);
    // no move yet, no chart
    await waitUntil(game, () => document.getElementById('story').hidden);
    await lands('the slider on', slide(total - 2), total - 2);
    await lands('the button back', button('ArrowLeft'), total - 3);
    await lands('the button on', button('ArrowRight'), total - 2);
    await lands('End', () => pressKey(game, 'End'), total + 1);
    await until(game, (n) => document.getElementById('story').dataset.moves === String(n), whole);
    // Space goes on from a pause: at pace 0 straight to the end.
    await lands('the slider', slide(3), 3);
    await lands('space', () => pressKey(game, ' '), total + 1);
    // q stops, and the bar offers the way back.
    await lands('the slider', slide(4), 4);
    await pressKey(game, 'q');
    await waitUntil(game, () => document.getElementById('screen').dataset.state === 'ended');
    assert.match(await game.page.$eval('#status', (e) => e.textContent), /has been played back/);
    assert.ok(await game.page.$eval('#replay', (e) => e.hidden));
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('follows a room\'s game at its watch link and its seat as it is played',
     { skip: !existsSync(SERVER) || !existsSync(join(SERVER_PAGE, 'index.html')) }, async () => {
       const data = mkdtempSync(join(folder, 'rooms-'));
       const server = spawn(SERVER, ['--listen', '127.0.0.1:0', '--data', data, '--page',
                                     SERVER_PAGE, '--pace', '0'],
                            { stdio: ['ignore', 'pipe', 'inherit'] });
       try {
         const first = await new Promise((resolve) => {
           createInterface({ input: server.stdout }).once('line', resolve);
         });
         const base = /^listening on (http:\/\/127\.0\.0\.1:[0-9]+)$/.exec(first)[1];
         const response = await fetch(`${base}/rooms`, {
           method: 'POST', body: JSON.stringify({ players: 2, computers: 1 }),
         });
         assert.equal(response.status, 201);
         const room = await response.json();
         const open = async (url, viewport) => {
           const page = await (await session.browser.createBrowserContext()).newPage();
           const errors = [];
           page.on('pageerror', (error) => errors.push(error.message));
           await page.setViewport(viewport);
           await page.goto(url);
           return { page, cdp: await page.createCDPSession(), errors };
         };
         const seat = await open(room.seats[0], LAPTOP);
         const watcher = await open(room.watch, PHONE);
         const screenHas = (player, pattern) => until(player,
             (source) => new RegExp(source).test(document.getElementById('screen').textContent),
             pattern.source);
         await screenHas(seat, /WHAT IS YOUR NAME\?/);
         await typeScript(seat, 'ANN\r');
         let shortened = false;
         let seenLive = false;
         for (const ends = Date.now() + 60000; ;) {
           assert.ok(Date.now() < ends, 'the game did not end in a minute');
           const shown = await watcher.page.$eval('#story', (e) =>
             (e.hidden ? null : { moves: Number(e.dataset.moves), finished: e.dataset.finished }));
           if (shown && shown.finished === 'false' && shown.moves >= 1) {
             seenLive = true;
           }
           if (shown?.finished === 'true') {
             break;
           }
           const screen = await readScreen(seat);
           const prompt = screen.cursor ? screen.text[screen.cursor.row - 1] : '';
           const busy = await seat.page.$eval('#screen', (e) => e.getAttribute('aria-busy'));
           if (busy === 'false' && /New maximum=/.test(prompt)) {
             await typeScript(seat, '4\r');
             shortened = true;
           } else if (busy === 'false' && /WHAT IS YOUR MOVE\?/.test(prompt)) {
             // The host shortens the game to four moves, two each: F1 opens
             // the dialogue at the next Enter. Pressed at a prompt, since the
             // room may still be keeping the name when it is typed after it.
             if (!shortened) {
               await pressKey(seat, 'F1');
             }
             await typeScript(seat, `${offeredSquare(screen.text)}\r`);
           } else if (busy === 'false' && /ANOTHER GAME\?/.test(prompt)) {
             await typeScript(seat, 'N\r');
           } else if (busy === 'false' && screen.cursor && /\?/.test(prompt)) {
             await typeScript(seat, '\r');
           }
           await new Promise((done) => setTimeout(done, 100));
         }
         assert.ok(seenLive, 'the watcher saw the chart during the game');
         // the seat sees the same story, beside its screen
         await until(seat, () => document.getElementById('story').dataset.finished === 'true');
         const roomFolder = join(data, 'rooms', room.room);
         const kept = readdirSync(roomFolder).map((name) => join(roomFolder, name))
             .find((file) => readFileSync(file, 'utf8').startsWith('novaroute record'));
         const expected = worthsOf(kept);
         assert.equal(expected.length, 5, 'four moves and the end');
         sameWorths(await drawn(watcher), expected);
         sameWorths(await drawn(seat), expected);
         const names = await watcher.page.$$eval('#story .story-chart text.story-name',
                                                 (labels) => labels.map((e) => e.textContent));
         assert.ok(names.includes('ANN'), names.join());
         assert.deepEqual([...seat.errors, ...watcher.errors], []);
       } finally {
         server.kill();
       }
     });
});
