// The recorded games played in chromium with the browser's clock fixed and
// keys typed on the page: at every kept wait the page shows the kept
// screen, its glyphs, colours, blinking cells and cursor.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { SOURCE, launchBrowser, openGame, pressKey, readScreen, scriptKeys,
         skipUnlessReady, waitForKeyWait, waitUntil } from './harness.mjs';
import { formatScreen, readScreenFile, readScript, scenarios,
         screenFileName } from './scenarios.mjs';

skipUnlessReady();

const FOLDER = join(SOURCE, 'tests', 'scenarios');
const FAILED = process.env.NOVAROUTE_FAILED ?? join(SOURCE, 'build', 'failed', 'browser');

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

function differences(expected, actual) {
  const lines = [];
  for (let row = 0; row < 25; ++row) {
    if (expected.text[row] !== actual.text[row]) {
      lines.push(`row ${row + 1} text: want "${expected.text[row]}"`,
                 `             got  "${actual.text[row]}"`);
    }
    const columns = expected.attr[row]
        .map((attr, column) => (attr !== actual.attr[row][column] ?
          `${column + 1}: want ${attr.toString(16)} got ${actual.attr[row][column].toString(16)}` :
          null))
        .filter(Boolean);
    if (columns.length) {
      lines.push(`row ${row + 1} attributes: ${columns.slice(0, 6).join(', ')}` +
                 (columns.length > 6 ? ` and ${columns.length - 6} more` : ''));
    }
  }
  const want = expected.cursor;
  const got = actual.cursor;
  if (want.shown !== (got !== null) ||
      want.shown && (want.row !== got.row || want.column !== got.column)) {
    lines.push(`cursor: want ${want.shown ? `(${want.row}, ${want.column})` : 'hidden'} ` +
               `got ${got ? `(${got.row}, ${got.column})` : 'hidden'}`);
  }
  return lines;
}

describe('recorded games', { concurrency: true }, () => {
  for (const name of scenarios(FOLDER)) {
    it(`${name} shows its kept screens`, async () => {
      const script = readScript(join(FOLDER, name, 'script'));
      const keys = scriptKeys(script.keys);
      const kept = new Set(script.screens);
      const game = await openGame(session, { time: script.time });
      const problems = [];
      for (let wait = 0; wait < keys.length; ++wait) {
        // one key at a wait, as the headless run hands them out
        await waitForKeyWait(game, wait);
        if (kept.has(wait)) {
          const expected = readScreenFile(join(FOLDER, name, screenFileName(wait)));
          const actual = await readScreen(game);
          const found = differences(expected, actual);
          if (found.length) {
            const file = join(FAILED, name, `${screenFileName(wait)}.actual`);
            mkdirSync(join(FAILED, name), { recursive: true });
            writeFileSync(file, formatScreen(name, wait, expected.where, actual, expected.legend));
            problems.push(`scenario ${name}, wait ${wait} (${expected.where}):`,
                          ...found.map((line) => `  ${line}`), `  the page's screen: ${file}`);
          }
        }
        await pressKey(game, keys[wait]);
      }
      await waitUntil(game,
          () => document.getElementById('screen').dataset.state === 'ended');
      assert.deepEqual(problems, []);
      assert.deepEqual(game.errors, []);
      await game.page.close();
    });
  }
});
