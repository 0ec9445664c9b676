// The real game server for the browser tests that play rooms: whether it
// and chromium are there, the server started on a port of its own, chromium
// launched, and a room made.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

import { SOURCE } from './harness.mjs';

export const SERVER = process.env.NOVAROUTE_SERVER ?? '';
export const SERVER_PAGE = process.env.NOVAROUTE_SERVER_PAGE ?? '';
const CHROMIUM = process.env.NOVAROUTE_CHROMIUM || '/usr/bin/chromium';

export function serverBuilt() {
  return existsSync(SERVER) && existsSync(join(SERVER_PAGE, 'index.html'));
}

// Exit code 77 tells CTest the test was skipped.
export function skipUnlessServerReady() {
  const missing = [];
  if (!serverBuilt()) {
    missing.push('the game server (NOVAROUTE_SERVER, NOVAROUTE_SERVER_PAGE)');
  }
  if (!existsSync(CHROMIUM)) {
    missing.push(`chromium at ${CHROMIUM}`);
  }
  if (!existsSync(join(SOURCE, 'node_modules', 'puppeteer-core'))) {
    missing.push('puppeteer-core (npm ci)');
  }
  if (missing.length) {
    console.log(`skipped: no ${missing.join(', no ')}`);
    process.exit(77);
  }
}

// The server keeping its rooms in `data`, on `port` (0: a free one),
// serving the page in `page`, with `extra` options: its process, its
// address and the port it got.
export async function startServer(data, port = 0, page = SERVER_PAGE, extra = []) {
  const child = spawn(SERVER, ['--listen', `127.0.0.1:${port}`, '--data', data, '--page',
                               page, '--pace', '0', ...extra],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const first = await new Promise((resolve) => {
    createInterface({ input: child.stdout }).once('line', resolve);
  });
  const [, base, got] = /^listening on (http:\/\/127\.0\.0\.1:([0-9]+))$/.exec(first);
  return { server: child, base, port: Number(got) };
}

export async function launchChromium() {
  const require = createRequire(join(SOURCE, 'package.json'));
  const puppeteer = (await import(require.resolve('puppeteer-core'))).default;
  const args = ['--mute-audio'];
  // chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  return puppeteer.launch({ executablePath: CHROMIUM, args, headless: true });
}

export async function makeRoom(base, players, computers = 0) {
  const response = await fetch(`${base}/rooms`, {
    method: 'POST', body: JSON.stringify({ players, computers }),
  });
  assert.equal(response.status, 201);
  return response.json();
}

// A room's link in a new page of `browser`, with the page's errors kept.
export async function openLink(browser, url) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(url);
  const cdp = await page.createCDPSession();
  return { page, cdp, errors };
}
