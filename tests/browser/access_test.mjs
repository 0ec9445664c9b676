// For screen readers: the log reads the prompts and the lines the game
// prints, the screen reads as text a row a line, and axe-core finds nothing
// serious on the page in any of its states.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { SOURCE, launchBrowser, openGame, pressKey, readScreen, skipUnlessReady,
         typeScript, waitForKeyWait, waitUntil } from './harness.mjs';

skipUnlessReady();

const AXE = createRequire(join(SOURCE, 'package.json')).resolve('axe-core/axe.min.js');
const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

const said = (game) => game.page.$$eval('#speech p', (lines) => lines.map((l) => l.textContent));
const screenText = (game) => game.page.$$eval('#screen-text div', (rows) => rows.map((r) => r.textContent));

// The serious and critical findings of axe-core on the page as it stands.
async function audit(game) {
  await game.page.addScriptTag({ path: AXE });
  const found = await game.page.evaluate(async () => (await window.axe.run(document))
      .violations.filter((v) => ['serious', 'critical'].includes(v.impact))
      .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
  return found;
}

describe('screen readers', () => {
  it('reads out the prompts and the new lines, not the map or the echo', async () => {
    const game = await openGame(session, { time: CLOCK });
    assert.deepEqual(await said(game), ['HOW MANY PLAYERS (2-4)?']);
    await typeScript(game, '2');
    await waitForKeyWait(game, 1);
    assert.deepEqual(await said(game), ['HOW MANY PLAYERS (2-4)?'], 'a typed key is echoed alone');
    await typeScript(game, '\rANN\rBOB\r');
    await waitForKeyWait(game, 10);
    const lines = await said(game);
    const screen = await readScreen(game);
    assert.deepEqual(lines.slice(-4), [
      screen.text[0].replace(/ +/g, ' ').trim(),
      'The map: offered 2L, 4I, 5A, 7H, 9D.',
      'BOB M=MAP, S=STK, T=TOT',
      'WHAT IS YOUR MOVE?',
    ]);
    // the map as text, a row a line with its squares in words
    const rows = await screenText(game);
    assert.equal(rows[2], '1: free, free, free, free, free, free, star, free, star, star, free, free');
    assert.match(rows[4], /^2: free, star, .*, offered$/);
    await game.page.close();
  });

  it('finds nothing serious in the page, its key set and its help', async () => {
    const game = await openGame(session, { time: CLOCK });
    assert.deepEqual(await audit(game), [], 'the first question');
    await waitForKeyWait(game, await typeScript(game, '2\rANN\rBOB\r'));
    assert.deepEqual(await audit(game), [], 'the map');
    await game.page.click('#help-button');
    assert.deepEqual(await audit(game), [], 'the help');
    await pressKey(game, 'Escape');
    // closed, the keyboard goes back to the game
    await waitUntil(game, () => document.activeElement.id === 'typing');
    await pressKey(game, 'Ctrl+c');
    await waitUntil(game, () => document.getElementById('screen').dataset.state === 'ended');
    assert.deepEqual(await audit(game), [], 'the end');
    await game.page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await waitForKeyWait(game, 0);
    assert.deepEqual(await audit(game), [], 'the key set');
    await game.page.close();
  });
});
