// The page around the game: it idles while the game waits, blinks at the
// adapter's rates, scales in whole pixels, knows its focus, asks before a
// game is left, and takes the README's picture.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { PAGE, launchBrowser, openGame, pressKey, readScreen, skipUnlessReady,
         waitForKeyWait, waitUntil, typeScript } from './harness.mjs';

skipUnlessReady();

const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
const TO_FIRST_MOVE = '2\rANN\rBOB\r';
let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

function pause(milliseconds) {
  return new Promise((done) => setTimeout(done, milliseconds));
}

// Counts every timer and animation-frame callback the page runs, with the
// delay each timeout asked for.
const COUNT_CALLBACKS = `(() => {
  const calls = { timeouts: [], intervals: 0, frames: 0 };
  window.pageCallbacks = calls;
  const setTimeoutOf = window.setTimeout.bind(window);
  const setIntervalOf = window.setInterval.bind(window);
  const frameOf = window.requestAnimationFrame.bind(window);
  window.setTimeout = (callback, delay, ...rest) => setTimeoutOf((...a) => {
    calls.timeouts.push(delay);
    callback(...a);
  }, delay, ...rest);
  window.setInterval = (callback, delay, ...rest) => setIntervalOf((...a) => {
    ++calls.intervals;
    callback(...a);
  }, delay, ...rest);
  window.requestAnimationFrame = (callback) => frameOf((time) => {
    ++calls.frames;
    callback(time);
  });
})();`;

describe('page', () => {
  it('does nothing but blink while the game waits for a key', async () => {
    const game = await openGame(session, { time: CLOCK, init: COUNT_CALLBACKS });
    const keys = await typeScript(game, TO_FIRST_MOVE);
    await waitForKeyWait(game, keys);
    await game.cdp.send('Performance.enable');
    const metric = async (name) => (await game.cdp.send('Performance.getMetrics'))
        .metrics.find((m) => m.name === name).value;
    await game.page.evaluate(() => {
      window.pageCallbacks.timeouts = [];
      window.pageCallbacks.intervals = 0;
      window.pageCallbacks.frames = 0;
    });
    const busyBefore = await metric('TaskDuration');
    const wall = 2000;
    await pause(wall);
    const busy = (await metric('TaskDuration')) - busyBefore;
    const calls = await game.page.evaluate(() => window.pageCallbacks);
    assert.equal(calls.frames, 0, 'no animation frames');
    assert.equal(calls.intervals, 0, 'no interval timer');
    // the blink's timer: one callback for each turn of the cursor, 8 frames
    const cursorTurn = 8000 / 60;
    assert.ok(calls.timeouts.every((delay) => delay <= cursorTurn + 1), calls.timeouts);
    assert.ok(calls.timeouts.length <= wall / cursorTurn + 2, calls.timeouts);
    // a spinning wait would keep the main thread busy all the time; the
    // blink needs a few per cent even on a loaded machine
    assert.ok(busy < 0.25 * wall / 1000, `main thread busy ${busy} s in ${wall} ms`);
    await game.page.close();
  });

  it('blinks the offers every 16 frames and the cursor every 8', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, TO_FIRST_MOVE));
    const screen = await readScreen(game);
    const row = screen.attr.findIndex((cells) => cells.some((a) => a & 0x80));
    const column = screen.attr[row].findIndex((a) => a & 0x80);
    assert.ok(row >= 0, 'the offered squares blink');
    const states = await game.page.evaluate(async (r, c) => {
      const el = document.getElementById('screen');
      const cell = el.querySelectorAll('.row')[r].children[c];
      const seen = [];
      const look = () => {
        const style = getComputedStyle(cell);
        seen.push({ text: el.classList.contains('text-off'),
                    cursor: el.classList.contains('cursor-off'),
                    colour: style.color, ground: style.backgroundColor });
      };
      const watcher = new MutationObserver(look);
      watcher.observe(el, { attributes: true, attributeFilter: ['class'] });
      await new Promise((done) => setTimeout(done, 1200));
      watcher.disconnect();
      return seen;
    }, row, column);
    const textTurns = states.filter((s, i) => i > 0 && s.text !== states[i - 1].text);
    const cursorTurns = states.filter((s, i) => i > 0 && s.cursor !== states[i - 1].cursor);
    assert.ok(textTurns.length >= 3, JSON.stringify(states));
    assert.ok(Math.abs(cursorTurns.length - 2 * textTurns.length) <= 2, JSON.stringify(states));
    for (const state of states) {
      // the glyph goes, the ground stays
      assert.equal(state.colour === 'rgba(0, 0, 0, 0)', state.text);
      assert.equal(state.ground, states[0].ground);
    }
    await game.page.close();
  });

  it('scales the screen in whole device pixels where the window has room', async () => {
    const kCases = [
      // viewport, device pixels per font pixel (across, down)
      { width: 1024, height: 768, scale: [2, 1] },
      { width: 1920, height: 1080, scale: [3, 2] },
      { width: 1000, height: 1300, scale: [3, 2] },  // the width limits it
      { width: 640, height: 400, scale: [2, 1] },
      { width: 600, height: 500, scale: null },       // smaller: shrunk to fit
    ];
    const game = await openGame(session, { time: CLOCK });
    for (const { width, height, scale } of kCases) {
      await game.page.setViewport({ width, height });
      // the page fits itself at the resize, which comes before the next frame
      await game.page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
      const box = await game.page.evaluate(() => {
        const matrix = new DOMMatrix(getComputedStyle(document.getElementById('screen')).transform);
        const rect = document.getElementById('screen').getBoundingClientRect();
        return { a: matrix.a, d: matrix.d, left: rect.left, top: rect.top,
                 right: rect.right, bottom: rect.bottom };
      });
      const where = `${width} x ${height}: ${JSON.stringify(box)}`;
      if (scale) {
        assert.deepEqual([box.a, box.d], scale, where);
        assert.ok(Number.isInteger(box.left) && Number.isInteger(box.top), where);
      } else {
        // the PC's 4:3 picture, as large as fits
        const across = box.right - box.left;
        const down = box.bottom - box.top;
        assert.ok(Math.abs(across / down - 4 / 3) < 0.01, `${where}: ${across} x ${down}`);
        assert.ok(across <= width + 0.5 && down <= height + 0.5, where);
        assert.ok(Math.abs(across - width) < 1 || Math.abs(down - height) < 1, where);
      }
      assert.ok(Math.abs(box.left + box.right - width) <= 1, `${where}: centred across`);
      assert.ok(Math.abs(box.top + box.bottom - height) <= 1, `${where}: centred down`);
    }
    await game.page.close();
  });

  it('says when it has lost the keyboard and takes it back on a click', async () => {
    const game = await openGame(session, { time: CLOCK });
    const other = await session.browser.newPage();
    await game.cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    await other.bringToFront();
    await waitUntil(game, () => !document.getElementById('status').hidden);
    assert.match(await game.page.$eval('#status', (e) => e.textContent), /click/i);
    await other.close();
    await game.page.bringToFront();
    await game.page.mouse.click(100, 100);
    await waitUntil(game, () => document.getElementById('status').hidden);
    await typeScript(game, '2');
    await waitForKeyWait(game, 1);
    await game.page.close();
  });

  it('asks before a game in progress is left, not after it has ended', async () => {
    const game = await openGame(session, { time: CLOCK });
    await typeScript(game, '2');  // a key gives the page the right to ask
    await waitForKeyWait(game, 1);
    const asked = [];
    game.page.on('dialog', async (dialog) => {
      asked.push(dialog.type());
      await dialog.dismiss();
    });
    await game.page.reload({ timeout: 2000 }).catch(() => {});
    assert.deepEqual(asked, ['beforeunload']);
    assert.equal((await readScreen(game)).text[0].trimEnd(), 'HOW MANY PLAYERS (2-4)? 2');

    await pressKey(game, 'Ctrl+c');
    await waitUntil(game,
        () => document.getElementById('screen').dataset.state === 'ended');
    await game.page.reload();
    assert.deepEqual(asked, ['beforeunload']);
    await game.page.close();
  });

  it('seats computer players from the address, people when it names none', async () => {
    const game = await openGame(session, { time: CLOCK, query: '?computer=2&pace=5' });
    await typeScript(game, '2\r');
    // the computers name themselves and play: the turns go by untouched
    await waitUntil(game,
        () => /Move [1-9]/.test(document.getElementById('screen').textContent),
        { timeout: 20000 });
    assert.equal(await game.page.$eval('#screen', (e) => e.dataset.keysTaken), '2');
    await game.page.close();

    for (const query of ['?computer=9', '?computer=x', '?pace=0']) {
      const people = await openGame(session, { time: CLOCK, query });
      await typeScript(people, '2\r');
      await waitForKeyWait(people, 2);
      assert.match((await readScreen(people)).text[5], /WHAT IS YOUR NAME\?/, query);
      await people.page.close();
    }
  });

  it('shows a turn screen as the README pictures it', async () => {
    const game = await openGame(session, { time: CLOCK, viewport: { width: 960, height: 800 } });
    await waitForKeyWait(game, await typeScript(game, TO_FIRST_MOVE));
    const screen = await readScreen(game);
    assert.match(screen.text[0], /MAP OF THE GALAXY/);
    assert.match(screen.text[22], /WHAT IS YOUR MOVE\?/);
    // the picture shows the glyphs and the cursor, not a blink's dark phase
    await game.page.evaluate(() => {
      const el = document.getElementById('screen');
      el.classList.remove('text-off', 'cursor-off');
      el.style.animation = 'none';
    });
    const file = process.env.NOVAROUTE_SCREENSHOT ?? join(PAGE, 'screenshot.png');
    mkdirSync(dirname(file), { recursive: true });
    await game.page.screenshot({ path: file });
    await game.page.close();
  });
});
