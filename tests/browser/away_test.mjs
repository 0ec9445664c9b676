// An away seat need not stop a room's game: the host's page offers, beside
// a seat nobody has been at for a while, to give it to a computer at a
// level; the computer plays it, and the seat's person takes it back by
// opening their link. The server is the real binary on a free port.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { offeredSquare, readScreen, typeScript } from './harness.mjs';
import {
  launchChromium, makeRoom, openLink, skipUnlessServerReady, startServer,
} from './game_server.mjs';

skipUnlessServerReady();

let server;
let base;
let browser;
let data;

before(async () => {
  data = mkdtempSync(join(tmpdir(), 'novaroute-rooms-'));
  ({ server, base } = await startServer(data, 0, undefined, ['--give-after', '1']));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
  if (data) {
    rmSync(data, { recursive: true, force: true });
  }
});

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function bar(player) {
  return player.page.evaluate(() => {
    const room = document.getElementById('room');
    return { text: room?.textContent ?? '', turn: Number(room?.dataset.turn ?? 0) };
  });
}

// Seat 1's page answers its own prompts (the first offered square, no
// shares) until `done` holds.
async function hostPlaysUntil(host, done, timeout = 30000) {
  const until = Date.now() + timeout;
  let typedAt = null;
  for (;;) {
    if (await done()) {
      return;
    }
    if (Date.now() > until) {
      const shown = await readScreen(host);
      assert.fail(`never came to it: ${JSON.stringify(await bar(host))}\n` +
                  `${shown.text.join('\n')}\n${JSON.stringify(shown.cursor)}`);
    }
    const state = await bar(host);
    const screen = state.turn === 1 ? await readScreen(host) : null;
    if (screen?.cursor) {
      const prompt = screen.text[screen.cursor.row - 1];
      const at = `${screen.text.join('\n')}|${screen.cursor.row}:${screen.cursor.column}`;
      if (at !== typedAt && /WHAT IS YOUR MOVE\? *$/.test(prompt)) {
        typedAt = at;
        await typeScript(host, `${offeredSquare(screen.text)}\r`);
      } else if (at !== typedAt &&
                 /YOU NOW OWN *[0-9.]+ *\? *$/.test(prompt.slice(0, screen.cursor.column - 1))) {
        typedAt = at;
        await typeScript(host, '0\r');
      }
    }
    await pause(150);
  }
}

describe('an away seat', () => {
  it('is given to a computer by the host and taken back by its link', async () => {
    const room = await makeRoom(base, 2);
    const host = await openLink(browser, room.seats[0]);
    await host.page.waitForFunction(
      () => /WHAT IS YOUR NAME/.test(document.body.innerText) ||
            document.getElementById('room')?.dataset.connected === 'yes',
      { timeout: 15000 });
    await typeScript(host, 'ANN\r');
    // Beside the seat that has been away a while, the host's control.
    const button = await host.page.waitForSelector('[data-give-seat="2"]',
                                                    { visible: true, timeout: 15000 });
    assert.match(await host.page.$eval('#give', (give) => give.textContent),
                 /seat 2 has been away/);
    await host.page.select('select[name="give-level-2"]', '2');
    await button.click();
    // The computer names itself and plays the seat; the control goes.
    await hostPlaysUntil(host, async () => /computer plays ORION/.test((await bar(host)).text));
    await host.page.waitForSelector('[data-give-seat="2"]', { hidden: true, timeout: 5000 });
    const moves = new Set();
    await hostPlaysUntil(host, async () => {
      const state = await bar(host);
      const screen = await readScreen(host);
      if (state.turn === 1 && screen.text.some((row) => /^ANN M=MAP/.test(row))) {
        moves.add(screen.text.join('\n'));
      }
      return moves.size >= 2;
    });

    // Its person opens their link: the seat is theirs at its next prompt.
    const seat = await openLink(browser, room.seats[1]);
    await hostPlaysUntil(host, async () => /your turn/.test((await bar(seat)).text));
    assert.doesNotMatch((await bar(host)).text, /computer/);
    const screen = await readScreen(seat);
    assert.match(screen.text.join('\n'), /ORION M=MAP/);
    await typeScript(seat, `${offeredSquare(screen.text)}\r`);
    const until = Date.now() + 10000;
    while ((await readScreen(seat)).text.some((row) => /WHAT IS YOUR MOVE\?/.test(row))) {
      assert.ok(Date.now() < until, 'the move typed at seat 2 was not taken');
      await pause(100);
    }
    for (const player of [host, seat]) {
      assert.deepEqual(player.errors, []);
    }
  });
});
