// Offline and installable: after one visit the page loads and plays with
// the server gone, and a new build's files replace the old ones whole.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';

import { PAGE, SOURCE, forgetKeptGames, launchBrowser, openGame, readScreen, skipUnlessReady,
         typeScript, waitForKeyWait, waitUntil } from './harness.mjs';

skipUnlessReady();

const { servePage } = await import(join(SOURCE, 'web', 'serve.mjs'));
const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
const BUILD = /const CACHE = '([^']+)'/.exec(readFileSync(join(PAGE, 'sw.js'), 'utf8'))[1];

let session;
const builds = [];
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
  builds.forEach((folder) => rmSync(folder, { recursive: true, force: true }));
});

// A later build: another page, so another cache.
function nextBuild(name) {
  const folder = mkdtempSync(join(tmpdir(), 'novaroute-build-'));
  builds.push(folder);
  cpSync(PAGE, folder, { recursive: true, filter: (path) => !path.includes('/cmake') });
  const index = join(folder, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8')
      .replace('<head>', `<head>\n<meta name="build" content="${name}">`));
  const worker = join(folder, 'sw.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(BUILD, `novaroute-${name}`));
  return folder;
}

function cutNetwork() {
  session.server.close();
  session.server.closeAllConnections();
}

async function serveAgain(folder) {
  const port = new URL(session.url).port;
  session.server = (await servePage(folder, Number(port))).server;
}

const controlled = () => navigator.serviceWorker.ready.then(() => new Promise((done) => {
  const look = () => (navigator.serviceWorker.controller ? done() : setTimeout(look, 20));
  look();
}));
const cacheNames = () => caches.keys();
const buildName = () => document.querySelector('meta[name="build"]')?.content ?? 'first';

describe('offline', () => {
  it('is installable, and plays after one visit with the network cut', async () => {
    const game = await openGame(session, { time: CLOCK, context: session.browser.defaultBrowserContext() });
    assert.deepEqual(
        (await game.cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    await game.page.evaluate(controlled);
    assert.deepEqual(await game.page.evaluate(cacheNames), [BUILD]);

    cutNetwork();
    await assert.rejects(game.page.evaluate(() => fetch('sw.js', { cache: 'no-store' })));
    await game.page.reload();
    await waitForKeyWait(game, 0);
    assert.ok(await game.page.evaluate(() => document.fonts.check('16px "Unifont CP437"')));
    await waitForKeyWait(game, await typeScript(game, '2\rANN\rBOB\r'));
    assert.match((await readScreen(game)).text[0], /MAP OF THE GALAXY/);
    assert.deepEqual(game.errors, []);
    await forgetKeptGames(game);  // the next test starts a game
    await game.page.close();
  });

  it('takes a new build whole: in a game when asked, at the first question at once',
     async () => {
       const update = (game) => game.page.evaluate(() => navigator.serviceWorker
           .getRegistration().then((registration) => registration.update()));
       // the network is back with the next build, a game in progress
       await serveAgain(nextBuild('next'));
       const game = await openGame(session, { time: CLOCK, context: session.browser.defaultBrowserContext() });
       assert.equal(await game.page.evaluate(buildName), 'first');
       await typeScript(game, '2');
       await waitForKeyWait(game, 1);
       await update(game);
       await waitUntil(game, () => /new version/.test(document.getElementById('status').textContent));
       // the game goes on with the files it started with
       assert.equal(await game.page.evaluate(buildName), 'first');
       assert.deepEqual((await game.page.evaluate(cacheNames)).sort(),
                        [BUILD, 'novaroute-next'].sort());
       await Promise.all([game.page.waitForNavigation(),
                          game.page.click('#status button')]);
       await waitForKeyWait(game, 0);
       assert.equal(await game.page.evaluate(buildName), 'next');
       assert.deepEqual(await game.page.evaluate(cacheNames), ['novaroute-next']);

       // nothing typed yet: the build after it comes in by itself
       session.server.close();
       await serveAgain(nextBuild('later'));
       await Promise.all([game.page.waitForNavigation(), update(game)]);
       await waitForKeyWait(game, 0);
       assert.equal(await game.page.evaluate(buildName), 'later');
       assert.deepEqual(await game.page.evaluate(cacheNames), ['novaroute-later']);
       assert.deepEqual(game.errors, []);
       await game.page.close();
     });
});
