// The kept game in the web edition: the size of a whole game's record, and
// how soon a reload shows the prompt of a whole 48-turn game (its record
// checked and replayed fast in the page) beside a reload with nothing kept.
// `node bench/web_record_bench.mjs` after `make web`.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { forgetKeptGames, keptGames, launchBrowser, openGame, skipUnlessReady, typeScript,
         waitForKeyWait, waitUntil } from '../tests/browser/harness.mjs';

skipUnlessReady();

const RELOADS = 15;
const CLOCK = { hours: 12, minutes: 34, seconds: 56 };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// From the start of navigation to the frame after the screen shows `text`.
const SHOWN = (text) => `(() => {
  const seen = () => document.getElementById('screen')?.textContent.includes(${JSON.stringify(text)});
  const watcher = new MutationObserver(() => {
    if (!seen()) return;
    watcher.disconnect();
    requestAnimationFrame(() => { window.shownAt = performance.now(); });
  });
  watcher.observe(document, { childList: true, subtree: true, characterData: true });
})();`;

async function reloads(game) {
  const times = [];
  for (let n = 0; n < RELOADS; ++n) {
    await game.page.reload();
    await waitUntil(game, () => window.shownAt !== undefined);
    times.push(await game.page.evaluate(() => window.shownAt));
  }
  return median(times);
}

const folder = mkdtempSync(join(tmpdir(), 'novaroute-bench-'));
const session = await launchBrowser();
try {
  // a whole game of 48 turns, the computers in both seats
  const whole = await openGame(session, { time: CLOCK, query: '?computer=2&pace=0' });
  await typeScript(whole, '2\r');
  await waitUntil(whole, () => /ANOTHER GAME\?/.test(document.getElementById('screen').textContent),
                  { timeout: 300000 });
  const record = (await keptGames(whole)).game;
  console.log(`record of a whole two-computer game of 48 turns: ${record.length} B (target < 16 kB)`);
  await whole.page.close();

  const fresh = await openGame(session, { time: CLOCK, init: SHOWN('HOW MANY PLAYERS') });
  const first = await reloads(fresh);
  await fresh.page.close();

  // the same game kept at its last question
  const game = await openGame(session, { time: CLOCK, init: SHOWN('ANOTHER GAME?') });
  const file = join(folder, 'whole.rec');
  writeFileSync(file, record);
  const input = await game.page.$('#open-file');
  await Promise.all([game.page.waitForNavigation(), input.uploadFile(file)]);
  await waitForKeyWait(game, 0);
  const resumed = await reloads(game);
  await forgetKeptGames(game);
  await game.page.close();
  console.log(`reload to the first question, nothing kept: ${first.toFixed(1)} ms (median of ${RELOADS})`);
  console.log(`reload to the prompt of the 48-turn game kept: ${resumed.toFixed(1)} ms ` +
              `(median of ${RELOADS}): ${(resumed - first).toFixed(1)} ms for its record`);
} finally {
  await session.close();
  rmSync(folder, { recursive: true, force: true });
}
