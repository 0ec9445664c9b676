// A room's seat and watch pages are the page: after one visit a seat's
// page opens with the server gone (and says it cannot reach the room), it
// is installable, and Download saves the room's record so far, the very
// record a fresh server plays the room on from. The server serves the web
// edition here, service worker and all.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { PAGE, readScreen, skipUnlessReady, typeScript } from './harness.mjs';
import {
  launchChromium, makeRoom, openLink, skipUnlessServerReady, startServer,
} from './game_server.mjs';

skipUnlessReady();
skipUnlessServerReady();

let browser;
const folders = [];
const servers = [];

function folder(name) {
  const made = mkdtempSync(join(tmpdir(), `novaroute-${name}-`));
  folders.push(made);
  return made;
}

async function serve(data, port = 0) {
  const started = await startServer(data, port, PAGE);
  servers.push(started.server);
  return started;
}

function stop(server) {
  const gone = new Promise((resolve) => server.once('exit', resolve));
  server.kill('SIGKILL');
  return gone;
}

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  servers.forEach((server) => server.kill('SIGKILL'));
  folders.forEach((made) => rmSync(made, { recursive: true, force: true }));
});

const barText = (player) => player.page.evaluate(
  () => document.getElementById('room')?.textContent ?? '');

async function waitFor(player, read, pattern, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const text = await read(player).catch(() => '');
    if (pattern.test(text)) {
      return text;
    }
    assert.ok(Date.now() < until, `never ${pattern}: ${text}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const screenText = async (player) => (await readScreen(player)).text.join('\n');
const waitForText = (player, pattern) => waitFor(player, screenText, pattern);
const waitForBar = (player, pattern, timeout) => waitFor(player, barText, pattern, timeout);

describe("a room's page", () => {
  it('opens after one visit with the server gone, says so, and is installable', async () => {
    const data = folder('room-page');
    const { server, base } = await serve(data);
    const room = await makeRoom(base, 2);
    const seat = await openLink(browser, room.seats[1]);
    await waitForBar(seat, /seat 2 of 2/);
    await seat.page.waitForFunction(() => navigator.serviceWorker.controller,
                                    { timeout: 10000, polling: 50 });
    assert.deepEqual(
        (await seat.cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    // the app it installs opens at the top, where the rooms are listed
    const manifest = await seat.page.$eval('link[rel="manifest"]', (link) => link.href);
    assert.equal(manifest, `${base}/manifest.webmanifest`);

    await stop(server);
    await seat.page.reload();
    await waitForBar(seat, /The server cannot be reached: next try in \d+ s/, 20000);
    // the room's files are the page's, kept: its font too, with nothing drawn yet
    assert.equal(await seat.page.evaluate(
      () => document.fonts.load('16px "Unifont CP437"').then((faces) => faces.length)), 1);
    const watcher = await openLink(browser, room.watch);
    await waitForBar(watcher, /The server cannot be reached/, 20000);
    assert.deepEqual([...seat.errors, ...watcher.errors], []);
    await seat.page.close();
    await watcher.page.close();
  });

  it("downloads the room's record, on which a fresh server goes on where it stood", async () => {
    const data = folder('room-record');
    const { base } = await serve(data);
    const room = await makeRoom(base, 2);
    const context = await browser.createBrowserContext();
    const seats = [await openLink(context, room.seats[0]), await openLink(context, room.seats[1])];
    await waitForText(seats[0], /PLAYER {2}1 WHAT IS YOUR NAME\?/);
    await typeScript(seats[0], 'ANN\r');
    await waitForText(seats[1], /PLAYER {2}2 WHAT IS YOUR NAME\?/);
    await typeScript(seats[1], 'BOB\r');
    const shown = await waitForText(seats[0], /(ANN|BOB) M=MAP/);

    const into = folder('room-download');
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
                   { behavior: 'allow', downloadPath: into, browserContextId: context.id });
    await seats[1].page.click('#download-button');
    const until = Date.now() + 10000;
    let saved = [];
    while (!(saved = readdirSync(into).filter((name) => name.endsWith('.rec'))).length) {
      assert.ok(Date.now() < until, 'nothing was downloaded');
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    const id = /\/room\/([0-9a-f]+)\//.exec(room.seats[0])[1];
    assert.match(saved[0], new RegExp(`^novaroute-room-${id}-`));
    await new Promise((resolve) => setTimeout(resolve, 100));  // written whole
    const record = readFileSync(join(into, saved[0]), 'utf8');
    assert.equal(record, readFileSync(join(data, 'rooms', id, 'record'), 'utf8'));

    // the downloaded record and the room's file, and nothing else
    const fresh = folder('room-fresh');
    mkdirSync(join(fresh, 'rooms', id), { recursive: true });
    copyFileSync(join(data, 'rooms', id, 'room'), join(fresh, 'rooms', id, 'room'));
    copyFileSync(join(into, saved[0]), join(fresh, 'rooms', id, 'record'));
    const again = await serve(fresh);
    const elsewhere = await openLink(context, room.seats[0].replace(base, again.base));
    await waitForText(elsewhere, /(ANN|BOB) M=MAP/);
    assert.equal(await screenText(elsewhere), shown);
    assert.deepEqual([...seats[0].errors, ...seats[1].errors, ...elsewhere.errors], []);
    await context.close();
  });
});
