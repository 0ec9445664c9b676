// The page around the game: it idles while the game waits, blinks at the
// adapter's rates, fills the window in whole pixels a cell, knows its
// focus, asks before a game is left, and takes the README's picture.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { PAGE, launchBrowser, openGame, pcPalette, pressKey, readScreen, skipUnlessReady,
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
  it('runs no script while the game waits for a key: the blink is the compositor\'s',
     async () => {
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
       const stylesBefore = await metric('RecalcStyleCount');
       const wall = 2000;
       await pause(wall);
       const busy = (await metric('TaskDuration')) - busyBefore;
       const calls = await game.page.evaluate(() => window.pageCallbacks);
       assert.deepEqual(calls, { timeouts: [], intervals: 0, frames: 0 });
       // no style work a frame: a blink left running on a cell of an earlier
       // screen would cost one each frame (the text field's caret costs two
       // a second)
       const styles = (await metric('RecalcStyleCount')) - stylesBefore;
       assert.ok(styles < 20, `${styles} style updates in ${wall} ms`);
       // every animation is of opacity alone, which the compositor runs
       const animated = await game.page.evaluate(() => document.getAnimations()
           .map((a) => Object.keys(a.effect.getKeyframes()[0])
               .filter((k) => !['offset', 'easing', 'composite', 'computedOffset'].includes(k))));
       assert.ok(animated.length >= 2, JSON.stringify(animated));
       assert.ok(animated.every((properties) => properties.join() === 'opacity'),
                 JSON.stringify(animated));
       // a spinning wait would keep the main thread busy all the time
       assert.ok(busy < 0.25 * wall / 1000, `main thread busy ${busy} s in ${wall} ms`);
       await game.page.close();
     });

  it('blinks the offers every 16 frames and the cursor every 8, all in step', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, TO_FIRST_MOVE));
    const screen = await readScreen(game);
    const blinking = [];
    screen.attr.forEach((cells, row) => cells.forEach((attr, column) => {
      if (attr & 0x80) {
        blinking.push({ row, column, ground: pcPalette()[(attr >> 4) & 7] });
      }
    }));
    assert.ok(blinking.length >= 5, 'the five offered squares blink');
    const seen = await game.page.evaluate(async () => {
      const covers = [...document.querySelectorAll('#screen .cover')];
      const cursor = document.getElementById('cursor');
      const samples = [];
      const end = performance.now() + 1200;
      while (performance.now() < end) {
        await new Promise((done) => setTimeout(done, 15));
        samples.push({ time: document.timeline.currentTime,
                       covers: covers.map((c) => getComputedStyle(c).opacity),
                       cursor: getComputedStyle(cursor).opacity });
      }
      return { samples,
               covers: covers.map((c) => ({ row: parseFloat(c.style.top) / 16,
                                            column: parseFloat(c.style.left) / 8,
                                            ground: getComputedStyle(c).backgroundColor })) };
    });
    // a cover in the cell's ground over each blinking cell, none elsewhere
    const key = ({ row, column, ground }) => `${row},${column},${ground}`;
    assert.deepEqual(seen.covers.map(key).sort(), blinking.map(key).sort());
    const text = 16000 / 60;
    const cursorTurn = 8000 / 60;
    let sampled = 0;
    for (const { time, covers, cursor } of seen.samples) {
      const near = (period) => Math.abs(time / period - Math.round(time / period)) * period < 4;
      if (!near(text) && !near(cursorTurn)) {
        // the glyph hidden in every odd 16 frames, the cursor in every odd 8
        const hidden = Math.floor(time / text) % 2 === 1;
        assert.deepEqual(covers, covers.map(() => (hidden ? '1' : '0')), `at ${time} ms`);
        assert.equal(cursor, Math.floor(time / cursorTurn) % 2 === 1 ? '0' : '1', `at ${time} ms`);
        ++sampled;
      }
    }
    assert.ok(sampled >= 20, `${sampled} samples`);
    await game.page.close();
  });

  it('fills the window, each cell whole device pixels, the PC\'s 4:3 picture', async () => {
    const kCases = [
      // viewport (CSS pixels), device pixels per CSS pixel; the laptops'
      // screens fill at least 80 % of the window where it binds
      { width: 1366, height: 768, laptop: true },
      { width: 1280, height: 720, laptop: true },
      { width: 1920, height: 1080, laptop: true },
      { width: 1440, height: 900, deviceScaleFactor: 2, laptop: true },
      { width: 1024, height: 768 },
      { width: 1000, height: 1300 },  // the width limits it
      { width: 640, height: 400 },
      { width: 300, height: 200 },    // narrow: the key set beside it
    ];
    const game = await openGame(session, { time: CLOCK });
    for (const { width, height, deviceScaleFactor = 1, laptop } of kCases) {
      await game.page.setViewport({ width, height, deviceScaleFactor });
      // the page fits itself at the resize, which comes before the next frame
      await game.page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
      const box = await game.page.evaluate(() => {
        const screen = document.getElementById('screen');
        const matrix = new DOMMatrix(getComputedStyle(screen).transform);
        const rect = screen.getBoundingClientRect();
        const stage = document.getElementById('stage').getBoundingClientRect();
        return { a: matrix.a, d: matrix.d, left: rect.left, top: rect.top,
                 right: rect.right, bottom: rect.bottom,
                 stage: [stage.left, stage.top, stage.right, stage.bottom] };
      });
      const where = `${width} x ${height} at ${deviceScaleFactor}: ${JSON.stringify(box)}`;
      const cell = [box.a * 8 * deviceScaleFactor, box.d * 16 * deviceScaleFactor];
      assert.ok(cell.every(Number.isInteger), `${where}: cells of ${cell}`);
      const across = box.right - box.left;
      const down = box.bottom - box.top;
      // 4:3 as near as whole cells come
      assert.ok(Math.abs(across / down - 4 / 3) < 2 / cell[0], `${where}: ${across} x ${down}`);
      const [left, top, right, bottom] = box.stage;
      assert.ok(box.left >= left && box.right <= right + 0.01 &&
                box.top >= top && box.bottom <= bottom + 0.01, `${where}: in the stage`);
      assert.ok(Math.abs(box.left + box.right - left - right) <= 1, `${where}: centred across`);
      assert.ok(Math.abs(box.top + box.bottom - top - bottom) <= 1, `${where}: centred down`);
      const fill = Math.max(across / width, down / height);
      assert.ok(!laptop || fill >= 0.8, `${where}: fills ${fill}`);
    }
    await game.page.close();
  });

  it('shows how to play and the keys when asked, beside the game, which waits', async () => {
    const game = await openGame(session, { time: CLOCK });
    await waitForKeyWait(game, await typeScript(game, '2'));
    const before = await readScreen(game);
    const shown = () => game.page.$eval('#help', (help) => help.open &&
        help.getBoundingClientRect().height > 0);
    assert.equal(await shown(), false);
    // from the keyboard: Shift+Tab leaves the game's keys for the button
    const press = async (key) => {
      await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...key });
      await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...key });
    };
    await press({ key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9, modifiers: 8 });
    assert.equal(await game.page.evaluate(() => document.activeElement.id), 'help-button');
    // and Enter presses the button, as on any page
    await press({ key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
    await waitUntil(game, () => document.getElementById('help').open);
    assert.equal(await shown(), true);
    assert.match(await game.page.$eval('#help', (help) => help.textContent),
                 /How to play[^]*F1[^]*Ctrl\+C/);
    // keys while it is open are the panel's, not the game's
    await typeScript(game, '34');
    await pressKey(game, 'Escape');
    await waitUntil(game, () => document.activeElement.id === 'typing');
    assert.equal(await shown(), false);
    assert.deepEqual(await readScreen(game), before);
    assert.equal(await game.page.$eval('#screen', (e) => e.dataset.keysTaken), '1');
    // and then the keyboard is the game's again
    await waitForKeyWait(game, await typeScript(game, '\r') + 1);
    assert.match((await readScreen(game)).text[5], /WHAT IS YOUR NAME\?/);
    await game.page.close();
  });

  it('says when it has lost the keyboard and takes it back on a click', async () => {
    const game = await openGame(session, { time: CLOCK });
    const other = await game.page.browserContext().newPage();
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

  it('lets the page go unasked: the game is kept', async () => {
    const game = await openGame(session, { time: CLOCK });
    const asked = [];
    game.page.on('dialog', async (dialog) => {
      asked.push(dialog.type());
      await dialog.dismiss();
    });
    await waitForKeyWait(game, await typeScript(game, '2\rAN'));
    await game.page.reload();
    await waitForKeyWait(game, 0);
    assert.deepEqual(asked, []);
    // the line being typed is lost, the answer before it kept
    assert.equal((await readScreen(game)).text[5].trimEnd(), 'PLAYER  1 WHAT IS YOUR NAME?');
    await game.page.close();
  });

  it('preloads every module it loads, so none waits for the one importing it', async () => {
    const game = await openGame(session);
    const { loaded, preloaded } = await game.page.evaluate(() => {
      const name = (address) => new URL(address, document.baseURI).pathname.split('/').pop();
      return {
        loaded: performance.getEntriesByType('resource').map((entry) => name(entry.name))
            .filter((file) => file.endsWith('.js')),
        preloaded: [...document.querySelectorAll('link[rel=modulepreload]')]
            .map((link) => name(link.getAttribute('href'))),
      };
    });
    // the game's module and the service worker are no imports of the page
    const late = loaded.filter((file) => !['novaroute.js', 'sw.js'].includes(file) &&
                                         !preloaded.includes(file));
    assert.deepEqual(late, []);
    assert.ok(loaded.includes('page.js'), loaded.join(' '));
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

  it('gives the page the thread back while a hard computer thinks', async () => {
    // A search gives the thread back with timeouts of no delay; a pause or
    // a key typed at the pace waits longer. Two of the first in a row
    // bound a stretch of thinking the page waited through. At this pace
    // the hard level searches for about a third of a second a move.
    const init = () => {
      window.waits = [];
      const plain = window.setTimeout;
      window.setTimeout = (wake, ms, ...rest) => {
        window.waits.push([ms, performance.now()]);
        return plain(wake, ms, ...rest);
      };
    };
    const game = await openGame(session, {
      time: CLOCK, init, query: '?computer=2&level=hard&pace=40',
    });
    await typeScript(game, '2\r');
    await waitUntil(game,
        () => /Move [4-9]/.test(document.getElementById('screen').textContent),
        { timeout: 60000 });
    const waits = await game.page.evaluate(() => window.waits);
    const held = [];
    for (let k = 1; k < waits.length; ++k) {
      if (waits[k - 1][0] === 0 && waits[k][0] === 0) {
        held.push(waits[k][1] - waits[k - 1][1]);
      }
    }
    assert.ok(held.length > 10, `${held.length} breaths`);
    const longest = Math.max(...held);
    assert.ok(longest <= 100, `the page waited ${Math.round(longest)} ms`);
    await game.page.close();
  });

  it('shows a turn screen as the README pictures it', async () => {
    const game = await openGame(session, { time: CLOCK, viewport: { width: 960, height: 800 } });
    await waitForKeyWait(game, await typeScript(game, TO_FIRST_MOVE));
    const screen = await readScreen(game);
    assert.match(screen.text[0], /MAP OF THE GALAXY/);
    assert.match(screen.text[22], /WHAT IS YOUR MOVE\?/);
    // the picture shows the glyphs and the cursor, not a blink's dark phase
    await game.page.evaluate(() => document.getAnimations().forEach((blink) => {
      blink.pause();
      blink.currentTime = 0;
    }));
    const file = process.env.NOVAROUTE_SCREENSHOT ?? join(PAGE, 'screenshot.png');
    mkdirSync(dirname(file), { recursive: true });
    await game.page.screenshot({ path: file });
    await game.page.close();
  });
});
