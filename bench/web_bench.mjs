// The web edition's figures: what the page weighs on the wire, how soon
// its first prompt shows, how soon a key's cells are painted, what the
// page costs while it waits at a prompt, and how much of a laptop's window
// the screen fills.
// `node bench/web_bench.mjs` after `make web` (make bench runs it).
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { PAGE, launchBrowser, openGame, pressKey, skipUnlessReady,
         waitForKeyWait } from '../tests/browser/harness.mjs';

skipUnlessReady();

// every file the page loads: the list its service worker keeps (a page of
// an earlier build without one: the folder's page files)
const WORKER = join(PAGE, 'sw.js');
const FILES = existsSync(WORKER) ?
  [...[...readFileSync(WORKER, 'utf8').match(/const FILES = \[(.*)\];/)[1]
      .matchAll(/'([^']+)'/g)].map((m) => m[1]).filter((name) => name !== './'), 'sw.js'] :
  readdirSync(PAGE).filter((name) => /\.(html|css|js|wasm|otf)$/.test(name));
const LOADS = 30;
const KEYS = 200;
const IDLE_MS = 30000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}
function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
}
const ms = (value) => `${value.toFixed(1)} ms`;

// 1. Transfer size: each file as gzip -9 would send it, and the bytes the
// browser really received for one load from the benchmark's server.
console.log('transfer size, gzip-compressed:');
let total = 0;
for (const file of FILES) {
  const raw = readFileSync(join(PAGE, file));
  const packed = gzipSync(raw, { level: 9 }).length;
  total += packed;
  console.log(`  ${file.padEnd(20)} ${String(raw.length).padStart(8)} B -> ${String(packed).padStart(7)} B`);
}
console.log(`  ${'total'.padEnd(20)} ${' '.repeat(11)} ${String(total).padStart(7)} B (target < 400 kB)`);

const session = await launchBrowser();

// 2. Load to the first prompt: from the start of navigation to the frame
// after "HOW MANY PLAYERS" stands on the screen in its font, each load in
// a fresh browser context (nothing cached).
const FIRST_PROMPT = `(() => {
  const seen = () => {
    const screen = document.getElementById('screen');
    return screen && screen.textContent.includes('HOW MANY PLAYERS');
  };
  const watcher = new MutationObserver(() => {
    if (!seen()) return;
    watcher.disconnect();
    document.fonts.ready.then(() => requestAnimationFrame(() => setTimeout(() => {
      window.firstPrompt = performance.now();
    })));
  });
  watcher.observe(document, { subtree: true, childList: true, characterData: true });
})();`;
const loads = [];
let received = 0;
for (let i = 0; i < LOADS; ++i) {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  let bytes = 0;
  await cdp.send('Network.enable');
  cdp.on('Network.loadingFinished', (event) => {
    bytes += event.encodedDataLength;
  });
  await page.evaluateOnNewDocument(FIRST_PROMPT);
  await page.goto(session.url);
  await page.waitForFunction(() => window.firstPrompt !== undefined, { polling: 10 });
  loads.push(await page.evaluate(() => window.firstPrompt));
  received = bytes;
  await context.close();
}
console.log(`\nload to the first prompt (${LOADS} cold loads from 127.0.0.1):`);
console.log(`  median ${ms(median(loads))}, slowest ${ms(Math.max(...loads))} (target < 300 ms)`);
console.log(`  received per load: ${received} B with the headers`);

// 3. A key to its painted cells: from the keydown event's time stamp to
// the DOM holding the new cells (the program has run), and to the end of
// the rendering of the next frame (the cells are painted).
const KEY_TIMES = `(() => {
  window.keyTimes = [];
  window.addEventListener('keydown', (event) => {
    const start = event.timeStamp;
    // after the page's own handler, which runs the program to its next wait
    queueMicrotask(() => {
      const done = performance.now();
      requestAnimationFrame(() => setTimeout(() => {
        window.keyTimes.push([done - start, performance.now() - start]);
      }));
    });
  }, true);
})();`;
const game = await openGame(session, { time: { hours: 12, minutes: 34, seconds: 56 },
                                       init: KEY_TIMES });
// frames come only to the page in front
await game.page.bringToFront();
let taken = 0;
for (const key of ['2', 'Enter']) {
  await pressKey(game, key);
  await waitForKeyWait(game, ++taken);
}
await game.page.evaluate(() => {
  window.keyTimes = [];
});
for (let i = 0; i < KEYS; ++i) {
  // a name grows by one letter and is cleared with Esc now and then
  await pressKey(game, i % 40 === 39 ? 'Escape' : String.fromCharCode(65 + i % 26));
  await waitForKeyWait(game, ++taken);
  await game.page.waitForFunction((n) => window.keyTimes.length === n, { polling: 5 }, i + 1);
}
const times = await game.page.evaluate(() => window.keyTimes);
const program = times.map(([run]) => run);
const painted = times.map(([, paint]) => paint);
console.log(`\na key to its painted cells (${KEYS} keys at a name prompt):`);
console.log(`  program run, key to changed cells: median ${ms(median(program))}, ` +
            `95% ${ms(percentile(program, 0.95))}`);
console.log(`  key to the next frame rendered:   median ${ms(median(painted))}, ` +
            `95% ${ms(percentile(painted, 0.95))} (target < 16.7 ms)`);

// 4. Idle at the first move, the offers blinking and the cursor on: the
// share of the main thread's time spent in tasks over IDLE_MS.
const idle = await openGame(session, { time: { hours: 12, minutes: 34, seconds: 56 } });
await idle.page.bringToFront();
taken = 0;
for (const key of ['2', 'Enter', 'A', 'N', 'N', 'Enter', 'B', 'O', 'B', 'Enter']) {
  await pressKey(idle, key);
}
await waitForKeyWait(idle, 10);
await idle.cdp.send('Performance.enable');
const taskSeconds = async () => (await idle.cdp.send('Performance.getMetrics'))
    .metrics.find((m) => m.name === 'TaskDuration').value;
const busyBefore = await taskSeconds();
const wallBefore = performance.now();
await new Promise((done) => setTimeout(done, IDLE_MS));
const busy = (await taskSeconds()) - busyBefore;
const wall = (performance.now() - wallBefore) / 1000;
console.log(`\nidle at the first move for ${(wall).toFixed(1)} s (offers blinking, cursor on):`);
console.log(`  main thread busy ${(busy * 1000).toFixed(0)} ms, ` +
            `${(100 * busy / wall).toFixed(2)} % of the time (target < 1 %)`);

// 5. The screen's share of the window where it binds, at laptop sizes.
console.log('\nthe screen in the window (CSS pixels, the share where it binds):');
for (const [width, height] of [[1366, 768], [1280, 720], [1920, 1080]]) {
  await idle.page.setViewport({ width, height });
  await idle.page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
  const box = await idle.page.$eval('#screen', (el) => {
    const rect = el.getBoundingClientRect();
    return [rect.width, rect.height];
  });
  const fill = Math.max(box[0] / width, box[1] / height);
  console.log(`  ${width} x ${height}: ${box[0]} x ${box[1]}, ${(100 * fill).toFixed(1)} %`);
}
await session.close();
