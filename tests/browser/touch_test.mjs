// A phone: touch only, 390 x 844. The key set shows below the screen in
// portrait and beside it in landscape, and a whole game is played by taps.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, openGame, readScreen, skipUnlessReady,
         waitForKeyWait, waitUntil } from './harness.mjs';

skipUnlessReady();

const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PORTRAIT, width: 844, height: 390 };
const KEYS = [...'123456789ABCDEFGHIJKLMSTYN-.', 'Enter', 'Backspace', 'Escape',
              'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'F1'];

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

async function layout(game) {
  return game.page.evaluate(() => {
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    return {
      screen: box(document.getElementById('screen')),
      keys: [...document.querySelectorAll('#keypad button')].map((b) => ({
        key: b.dataset.key, ...box(b) })),
      typing: document.activeElement === document.getElementById('typing'),
    };
  });
}

function checkLayout({ screen, keys }, { width, height }, where) {
  for (const key of keys) {
    const name = `${where}: the key ${key.key}`;
    assert.ok(key.left >= 0 && key.top >= 0 && key.right <= width && key.bottom <= height,
              `${name} on the page`);
    assert.ok(key.bottom - key.top >= 40 && key.right - key.left >= 32, `${name} big enough`);
    assert.ok(key.bottom <= screen.top || key.top >= screen.bottom ||
              key.right <= screen.left || key.left >= screen.right, `${name} off the screen`);
  }
}

let taps = 0;
async function tap(game, ...names) {
  for (const name of names) {
    await game.page.tap(`#keypad button[data-key="${name}"]`);
    await waitForKeyWait(game, ++taps);
  }
}

// The offered square that comes first in reading order, as its keys.
function firstOffer(screen) {
  for (let row = 0; row < 25; ++row) {
    const column = screen.attr[row].findIndex((attr, c) => attr & 0x80 &&
                                              screen.text[row][c] === '*');
    if (column >= 0) {
      const number = screen.text[row].trim()[0];
      const letter = screen.text[2 - 1].slice(column, column + 1);
      return [number, letter];
    }
  }
  throw new Error('no offered square on the screen');
}

describe('touch', () => {
  it('plays a whole game by taps, portrait then landscape', async () => {
    const game = await openGame(session, { time: CLOCK, viewport: PORTRAIT });
    let shown = await layout(game);
    assert.deepEqual(shown.keys.map((k) => k.key).filter(Boolean).sort(), [...KEYS].sort());
    // in portrait the screen fills the width, the keys below it
    assert.ok(shown.screen.right - shown.screen.left >= 0.95 * PORTRAIT.width,
              JSON.stringify(shown.screen));
    assert.ok(shown.keys.every((k) => k.top >= shown.screen.bottom), 'the keys below');
    checkLayout(shown, PORTRAIT, 'portrait');

    taps = 0;
    // two players, a game of two moves (F1 is seen at the Enter)
    await tap(game, '2', 'F1', 'Enter', '2', 'Enter');
    await tap(game, 'A', 'N', 'N', 'Enter', 'B', 'E', 'L', 'L', 'A', 'Enter');
    let moves = 0;
    while (true) {
      const screen = await readScreen(game);
      const prompt = screen.text[screen.cursor.row - 1];
      if (/WHAT IS YOUR MOVE\?/.test(prompt)) {
        await tap(game, ...firstOffer(screen), 'Enter');
        if (++moves === 1) {
          await game.page.setViewport(LANDSCAPE);
          await game.page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
          shown = await layout(game);
          assert.ok(shown.keys.every((k) => k.left >= shown.screen.right), 'the keys beside');
          checkLayout(shown, LANDSCAPE, 'landscape');
        }
      } else if (/ANOTHER GAME\?/.test(prompt)) {
        break;
      } else {
        await tap(game, '1', 'Enter');  // one share of each company offered
      }
    }
    assert.equal(moves, 2);
    await tap(game, 'N', 'Enter');
    await waitUntil(game, () => document.getElementById('screen').dataset.state === 'ended');
    // the taps never called up the phone's own keyboard
    assert.equal((await layout(game)).typing, false);
    // the key set's Enter plays again
    await game.page.tap('#keypad button[data-key="Enter"]');
    await waitForKeyWait(game, 0);
    assert.match((await readScreen(game)).text[0], /HOW MANY PLAYERS/);
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });
});
