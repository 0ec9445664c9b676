// Friends apart, in the page, against the real server: the turn's title
// and notification at the right seat only, a room found again from the
// page's list after its page was closed, and the phone's bar.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { readScreen, typeScript } from './harness.mjs';
import {
  launchChromium, makeRoom as startRoom, skipUnlessServerReady, startServer,
} from './game_server.mjs';

skipUnlessServerReady();

let server;
let base;
let browser;
let data;

before(async () => {
  data = mkdtempSync(join(tmpdir(), 'novaroute-friends-'));
  ({ server, base } = await startServer(data));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.kill();
  if (data) {
    rmSync(data, { recursive: true, force: true });
  }
});

const makeRoom = (players, computers = 0) => startRoom(base, players, computers);

// The page's visibility as the test sets it, and the notifications it made
// (the real ones, kept in a list as well).
const SPY = `(() => {
  let hidden = false;
  window.setHidden = (value) => {
    hidden = value;
    document.dispatchEvent(new Event('visibilitychange'));
  };
  Object.defineProperty(document, 'hidden', { get: () => hidden });
  Object.defineProperty(document, 'visibilityState',
                        { get: () => (hidden ? 'hidden' : 'visible') });
  window.told = [];
  const Real = window.Notification;
  if (Real) {
    window.Notification = class extends Real {
      constructor(title, options) {
        super(title, options);
        window.told.push(title);
      }
    };
  }
})();`;

async function openLink(url, { context, viewport } = {}) {
  const page = await (context ?? browser.defaultBrowserContext()).newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(viewport ?? { width: 1024, height: 768 });
  await page.evaluateOnNewDocument(SPY);
  await page.goto(url);
  return { page, cdp: await page.createCDPSession(), errors };
}

async function waitForText(player, pattern, timeout = 15000) {
  await player.page.waitForFunction(() => document.querySelector('#screen .row'),
                                    { timeout, polling: 50 });
  const until = Date.now() + timeout;
  for (;;) {
    const rows = (await readScreen(player)).text.map((row) => row.trimEnd());
    if (pattern.test(rows.join('\n'))) {
      return rows;
    }
    assert.ok(Date.now() < until, `no ${pattern} on the screen:\n${rows.join('\n')}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const title = (player) => player.page.title();
const told = (player) => player.page.evaluate(() => window.told);
const waitForTitle = (player, wanted) => player.page.waitForFunction(
  (text) => document.title === text, { timeout: 15000, polling: 50 }, wanted);

describe('friends apart, in the page', () => {
  it("tells the seat whose turn has come, and nobody else", async () => {
    const room = await makeRoom(2);
    const origin = new URL(base).origin;
    await browser.defaultBrowserContext().overridePermissions(origin, ['notifications']);
    const seats = [await openLink(room.seats[0]), await openLink(room.seats[1])];
    const watcher = await openLink(room.watch);
    await waitForText(seats[0], /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await waitForTitle(seats[0], 'Your turn · NOVAROUTE');
    assert.equal(await title(seats[1]), 'NOVAROUTE');
    assert.equal(await title(watcher), 'NOVAROUTE');
    const icon = (player) => player.page.$eval('link[rel~="icon"]', (link) => link.href);
    assert.match(await icon(seats[0]), /^data:image\/svg/);
    assert.match(await icon(seats[1]), /icon\.svg$/);

    // Both seats hidden: only the one whose turn comes is notified.
    for (const player of [...seats, watcher]) {
      await player.page.evaluate(() => window.setHidden(true));
    }
    await typeScript(seats[0], 'ANN\r');
    await waitForTitle(seats[1], 'Your turn · NOVAROUTE');
    await waitForTitle(seats[0], 'NOVAROUTE');
    await seats[1].page.waitForFunction(() => window.told.length === 1,
                                        { timeout: 5000, polling: 50 });
    assert.deepEqual(await told(seats[1]), ['Your turn · NOVAROUTE']);
    assert.deepEqual(await told(seats[0]), []);
    assert.deepEqual(await told(watcher), []);
    assert.equal(await title(watcher), 'NOVAROUTE');

    // Visible pages change their titles only. Either seat may move first.
    for (const player of seats) {
      await player.page.evaluate(() => window.setHidden(false));
    }
    await typeScript(seats[1], 'BOB\r');
    await waitForText(seats[0], /WHAT IS YOUR MOVE\?/);
    const turn = await seats[0].page.$eval('#room', (room) => Number(room.dataset.turn));
    assert.ok(turn === 1 || turn === 2, `turn ${turn}`);
    await waitForTitle(seats[turn - 1], 'Your turn · NOVAROUTE');
    await waitForTitle(seats[2 - turn], 'NOVAROUTE');
    assert.deepEqual(await told(seats[0]), []);
    assert.equal((await told(seats[1])).length, 1);
    for (const player of [...seats, watcher]) {
      assert.deepEqual(player.errors, []);
      await player.page.close();
    }
  });

  it('finds a room again from the list after its page was closed', async () => {
    const room = await makeRoom(2);
    const context = await browser.createBrowserContext();
    const seats = [await openLink(room.seats[0], { context }),
                   await openLink(room.seats[1], { context: await browser.createBrowserContext() })];
    await waitForText(seats[0], /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await typeScript(seats[0], 'ANN\r');
    await waitForText(seats[1], /PLAYER {2}2 WHAT IS YOUR NAME\?/);
    await typeScript(seats[1], 'BOB\r');
    await waitForText(seats[0], /WHAT IS YOUR MOVE\?/);
    const turn = await seats[0].page.$eval('#room', (bar) => Number(bar.dataset.turn));
    const mover = ['ANN', 'BOB'][turn - 1];
    // the names come with the move: wait for the list to have them
    await seats[0].page.waitForFunction(
      () => /ANN/.test(localStorage.getItem('novaroute-rooms') ?? ''), { polling: 50 });
    await seats[0].page.close();

    const lobby = await openLink(`${base}/`, { context });
    const shown = async () => {
      await lobby.page.click('#my-games-button');
      await lobby.page.waitForSelector('#my-games[open] [data-list="rooms"]');
      return lobby.page.$$eval('#my-games [data-list="rooms"] li[data-link]',
                               (items) => items.map((item) => ({ link: item.dataset.link,
                                                                 text: item.textContent })));
    };
    const listed = await shown();
    assert.equal(listed.length, 1);
    assert.equal(listed[0].link, room.seats[0]);
    assert.match(listed[0].text, new RegExp(`^ANN, BOB · move 0 of 48 · ${mover}’s turn` +
                                            'seat 1 of 2 at 127\\.0\\.0\\.1:'));
    // Reopen goes back into the seat, token and all.
    await Promise.all([lobby.page.waitForNavigation(),
                       lobby.page.click('#my-games li[data-link] button')]);
    await lobby.page.waitForFunction(
      () => /You are (ANN, )?seat 1 of 2/.test(document.getElementById('room')?.textContent),
      { timeout: 15000, polling: 50 });
    assert.equal(lobby.page.url(), room.seats[0]);

    // Forgotten, it is gone from the list.
    await lobby.page.goto(`${base}/`);
    await shown();
    await lobby.page.click('#my-games li[data-link] button:nth-of-type(2)');
    await lobby.page.waitForFunction(
      () => !document.querySelector('#my-games li[data-link]'), { polling: 50 });
    assert.deepEqual(lobby.errors, []);
    await context.close();
    await seats[1].page.browserContext().close();
  });

  it("fits a phone's bar at 390 px with no label cut, and offers Stop for Ctrl+C", async () => {
    const room = await makeRoom(2);
    const context = await browser.createBrowserContext();
    const seat = await openLink(room.seats[1], {
      context, viewport: { width: 390, height: 844, isMobile: true, hasTouch: true },
    });
    await seat.page.waitForSelector('#notify-button', { timeout: 15000 });
    const cut = await seat.page.$$eval('#bar > *', (items) => items
      .filter((item) => item.getClientRects().length > 0)
      .map((item) => {
        const box = item.getBoundingClientRect();
        return { id: item.id, text: item.textContent, box: [box.left, box.right],
                 cut: item.scrollWidth > item.clientWidth + 1 || box.left < 0 ||
                      box.right > window.innerWidth + 0.5 };
      }));
    assert.ok(cut.length >= 4, JSON.stringify(cut));
    assert.deepEqual(cut.filter((item) => item.cut), []);
    assert.ok(cut.some((item) => item.id === 'stop-button'), 'Stop on a touch device');
    // the help names Stop, not Ctrl+C
    const help = await seat.page.$$eval('#help tr', (rows) => rows
      .filter((row) => row.getClientRects().length > 0 || getComputedStyle(row).display !== 'none')
      .map((row) => row.textContent));
    assert.ok(help.some((row) => /^Stop/.test(row)), JSON.stringify(help));
    assert.ok(!help.some((row) => /Ctrl\+C/.test(row)), JSON.stringify(help));
    assert.deepEqual(seat.errors, []);
    await context.close();
  });

  it("opens Play with friends below a phone's wrapped bar, within the screen", async () => {
    const room = await makeRoom(2);
    const context = await browser.createBrowserContext();
    for (const [where, url] of [['the top', `${base}/`], ['a seat', room.seats[1]]]) {
      const page = await openLink(url, {
        context, viewport: { width: 360, height: 740, isMobile: true, hasTouch: true },
      });
      await page.page.waitForSelector('#friends', { timeout: 15000 });
      await page.page.click('#friends');
      const [bar, panel] = await page.page.$$eval(['#bar', '#friends-panel'].join(','), (items) =>
        items.map((item) => item.getBoundingClientRect().toJSON()));
      assert.ok(bar.height > 40, `${where}: the bar is one line: ${JSON.stringify(bar)}`);
      assert.ok(panel.top >= bar.bottom, `${where}: ${JSON.stringify({ bar, panel })}`);
      assert.ok(panel.left >= 0 && panel.right <= 360, `${where}: ${JSON.stringify(panel)}`);
      assert.deepEqual(page.errors, [], where);
    }
    await context.close();
  });

  it('asks for notifications only from a click, and only at a seat', async () => {
    const room = await makeRoom(2);
    const context = await browser.createBrowserContext();
    const seat = await openLink(room.seats[1], { context });
    const watcher = await openLink(room.watch, { context });
    await seat.page.waitForSelector('#notify-button', { timeout: 15000 });
    assert.equal(await seat.page.evaluate(() => Notification.permission), 'default');
    await watcher.page.waitForFunction(
      () => document.getElementById('room')?.dataset.connected === 'yes',
      { timeout: 15000, polling: 50 });
    assert.equal(await watcher.page.$('#notify-button'), null);
    await context.close();
  });
});
