// "My games" in the page: the game in play, a game put aside by "New
// game" in the bar and the last finished one are listed with their
// players, move and turn; one put aside goes on again from the list, a
// finished one plays back, and a forgotten one is gone.
import assert from 'node:assert/strict';
import { after, before, it } from 'node:test';

import {
  launchBrowser, offeredSquare, openGame, pressKey, readScreen, skipUnlessReady, typeScript, waitForKeyWait, waitUntil,
} from './harness.mjs';

skipUnlessReady();

let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// The list as the dialog shows it: each game's line and what it offers.
async function listed(game) {
  await game.page.click('#my-games-button');
  await game.page.waitForSelector('#my-games[open] [data-list="games"]');
  const games = await game.page.$$eval('#my-games [data-list="games"] li', (items) => items.map(
    (item) => [item.querySelector('.game')?.textContent ?? item.textContent,
               item.querySelector('.detail')?.textContent ?? '',
               [...item.querySelectorAll('button')].map((button) => button.textContent)]));
  return games;
}

async function press(game, row, label) {
  const buttons = await game.page.$$(`#my-games [data-list="games"] li:nth-child(${row + 1}) button`);
  for (const button of buttons) {
    if (await button.evaluate((b) => b.textContent) === label) {
      await button.click();
      return;
    }
  }
  assert.fail(`no ${label} in row ${row}`);
}

async function restarted(game, action) {
  await Promise.all([game.page.waitForNavigation(), action()]);
  await waitForKeyWait(game, 0);
}

it('lists the kept games, goes on with one put aside, plays back a finished one', async () => {
  const game = await openGame(session);
  let taken = await typeScript(game, '2\rANN\rBOB\r');
  await waitForKeyWait(game, taken);
  const mover = (await readScreen(game)).text.join('\n').includes('ANN M=MAP') ? 'ANN' : 'BOB';
  assert.ok(await game.page.$eval('#new-button', (b) => !b.hidden), 'New game in the bar');

  await restarted(game, () => game.page.click('#new-button'));
  taken = await typeScript(game, '3\rCY\r');
  await waitForKeyWait(game, taken);
  let games = await listed(game);
  assert.equal(games.length, 2, JSON.stringify(games));
  assert.deepEqual(games[0], ['CY · setting up', 'in play here', ['Back to it']]);
  assert.equal(games[1][0], `ANN, BOB · move 0 of 48 · ${mover}’s turn`);
  assert.match(games[1][1], /^put aside /);
  assert.deepEqual(games[1][2], ['Reopen', 'Forget']);

  // Reopened, it goes on; the game it replaces is put aside.
  await restarted(game, () => press(game, 1, 'Reopen'));
  await waitUntil(game, () => /goes on where it stood, at move 0 of 48/.test(
    document.getElementById('status').textContent));
  games = await listed(game);
  assert.deepEqual(games.map((row) => row[0]),
                   [`ANN, BOB · move 0 of 48 · ${mover}’s turn`, 'CY · setting up']);
  await press(game, 1, 'Forget');
  await game.page.waitForFunction(
    () => document.querySelectorAll('#my-games [data-list="games"] li').length === 1,
    { polling: 50 });
  await game.page.click('#my-games form button');

  // One move long (F1 at the move), played to its end.
  // the keys go back to the game once the list is closed
  await waitUntil(game, () => document.activeElement?.id === 'typing');
  await pressKey(game, 'F1');
  taken = 1;
  for (let answers = 0; answers < 40; ++answers) {
    await waitForKeyWait(game, taken);
    const screen = await readScreen(game);
    if (!screen.cursor) {
      break;
    }
    const prompt = screen.text[screen.cursor.row - 1];
    if (/ANOTHER GAME\?/.test(prompt)) {
      await typeScript(game, 'N\r');
      break;
    }
    taken += await typeScript(game, /WHAT IS YOUR MOVE\?/.test(prompt)
      ? `${offeredSquare(screen.text)}\r` : /New maximum=/.test(prompt) ? '1\r' : '\r');
  }
  await waitUntil(game, () => /has ended/.test(document.getElementById('status').textContent));
  games = await listed(game);
  const finished = games.find((row) => row[1] === 'finished');
  assert.ok(finished, JSON.stringify(games));
  assert.match(finished[0], /^ANN, BOB · finished$/);
  await restarted(game, () => press(game, games.indexOf(finished), 'Play back'));
  await waitUntil(game, () => /^The finished game (is|has been) played back/.test(
    document.getElementById('status').textContent));
  assert.deepEqual(game.errors, []);
});
