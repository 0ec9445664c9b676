// Drives the web edition in a real chromium: the built page served on
// 127.0.0.1, a fixed clock, keys typed through the browser's own input,
// and the screen read back from the page as a player's browser shows it.
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE =
    process.env.NOVAROUTE_SOURCE ?? fileURLToPath(new URL('../..', import.meta.url));
export const PAGE = process.env.NOVAROUTE_PAGE ?? join(SOURCE, 'build-web');
const CHROMIUM = process.env.NOVAROUTE_CHROMIUM || '/usr/bin/chromium';

// Exit code 77 tells CTest the test was skipped.
export function skipUnlessReady() {
  const missing = [];
  if (!existsSync(join(PAGE, 'index.html')) ||
      !existsSync(join(PAGE, 'novaroute.wasm'))) {
    missing.push(`the built page in ${PAGE} (make web)`);
  }
  if (!existsSync(CHROMIUM)) {
    missing.push(`chromium at ${CHROMIUM}`);
  }
  for (const pack of ['puppeteer-core', 'axe-core']) {
    if (!existsSync(join(SOURCE, 'node_modules', pack))) {
      missing.push(`${pack} (npm ci)`);
    }
  }
  if (missing.length) {
    console.log(`skipped: no ${missing.join(', no ')}`);
    process.exit(77);
  }
}

async function puppeteer() {
  const require = createRequire(join(SOURCE, 'package.json'));
  return (await import(require.resolve('puppeteer-core'))).default;
}

// `userDataDir` keeps the browser's profile, `port` the page's address, so
// that a browser launched again finds what the page kept.
export async function launchBrowser({ userDataDir, port } = {}) {
  const { servePage } = await import(join(SOURCE, 'web', 'serve.mjs'));
  const { server, url } = await servePage(PAGE, port);
  const args = ['--mute-audio'];
  // chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await (await puppeteer()).launch({
    executablePath: CHROMIUM, args, headless: true, userDataDir,
  });
  return {
    url,
    browser,
    server,  // a test may cut the network and serve again
    async close() {
      await browser.close();
      this.server.close();
    },
  };
}

// The browser's clock stopped at this time of day, set before the page's
// scripts run, so the game draws the same galaxy every time.
function fixedClock({ hours, minutes, seconds, hundredths = 0 }) {
  return `(() => {
    const RealDate = Date;
    const fixed = new RealDate(2026, 11, 20, ${hours}, ${minutes}, ${seconds},
                               ${hundredths * 10}).getTime();
    class FixedDate extends RealDate {
      constructor(...args) { super(...(args.length ? args : [fixed])); }
      static now() { return fixed; }
    }
    window.Date = FixedDate;
  })();`;
}

// Opens the game at its first prompt, in a browser context of its own
// unless given one: the page keeps its game in the context's storage.
// `init` is a script to run before the page's own.
export async function openGame(session, { time, viewport, init, query = '', context } = {}) {
  const page = await (context ?? await session.browser.createBrowserContext()).newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport(viewport ?? { width: 1024, height: 768 });
  if (time) {
    await page.evaluateOnNewDocument(fixedClock(time));
  }
  if (init) {
    await page.evaluateOnNewDocument(init);
  }
  await page.goto(session.url + query);
  const cdp = await page.createCDPSession();
  const game = { page, cdp, errors };
  await waitForKeyWait(game, 0);
  return game;
}

// The page's kept games (record_store.js), as a page of the origin reads
// them: every key and its value.
export function keptGames(game) {
  return game.page.evaluate(() => new Promise((done, failed) => {
    const opening = indexedDB.open('novaroute', 1);
    opening.onerror = () => failed(opening.error);
    opening.onsuccess = () => {
      const store = opening.result.transaction('records').objectStore('records');
      const keys = store.getAllKeys();
      const values = store.getAll();
      values.onsuccess = () => {
        done(Object.fromEntries(keys.result.map((key, n) => [key, values.result[n]])));
        opening.result.close();
      };
    };
  }));
}

// Forgets every game the page's browser context keeps (and the copy of the
// game's record in its local storage).
export function forgetKeptGames(game) {
  return game.page.evaluate(() => new Promise((done, failed) => {
    localStorage.clear();
    const opening = indexedDB.open('novaroute', 1);
    opening.onerror = () => failed(opening.error);
    opening.onsuccess = () => {
      const transaction = opening.result.transaction('records', 'readwrite');
      transaction.objectStore('records').clear();
      transaction.oncomplete = () => {
        opening.result.close();
        done();
      };
    };
  }));
}

// Waits until `predicate` holds on the page, looking every 25 ms (a page in
// the background may get no frames to look at).
export function waitUntil(game, predicate, { timeout = 10000 } = {}) {
  return game.page.waitForFunction(predicate, { timeout, polling: 25 });
}

// The game waits for its next key with `taken` keys handed out.
export async function waitForKeyWait(game, taken, timeout = 10000) {
  await game.page.waitForFunction(
      (n) => {
        const screen = document.getElementById('screen');
        return screen.getAttribute('aria-busy') === 'false' &&
               Number(screen.dataset.keysTaken) === n;
      },
      { timeout, polling: 'mutation' }, taken);
}

const NAMED_KEYS = {
  Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
  Ins: 'Insert', Del: 'Delete', Home: 'Home', End: 'End',
  'C-Home': 'Ctrl+Home', 'C-End': 'Ctrl+End', 'C-Left': 'Ctrl+ArrowLeft',
  'C-Right': 'Ctrl+ArrowRight', PgUp: 'PageUp', PgDn: 'PageDown',
  Esc: 'Escape', BS: 'Backspace', Tab: 'Tab', CR: 'Enter', 'C-C': 'Ctrl+c',
  lt: '<',
};
for (let n = 1; n <= 12; ++n) {
  NAMED_KEYS[`F${n}`] = `F${n}`;
}
const CONTROL_CODES = { 3: 'Ctrl+c', 8: 'Backspace', 9: 'Tab', 13: 'Enter',
                        27: 'Escape' };

// The keys of a script in the tests' key notation ("3\rANN<Left><F1>"),
// as the browser's key names ("Ctrl+" for the control forms).
export function scriptKeys(script, glyphs = cp437Glyphs()) {
  const keys = [];
  for (let i = 0; i < script.length; ++i) {
    let code = script.charCodeAt(i);
    if (script[i] === '<') {
      const close = script.indexOf('>', i);
      if (close < 0) {
        throw new Error(`unclosed < in key script at ${i}`);
      }
      const name = script.slice(i + 1, close);
      i = close;
      if (!name.startsWith('#')) {
        if (!(name in NAMED_KEYS)) {
          throw new Error(`unknown key <${name}>`);
        }
        keys.push(NAMED_KEYS[name]);
        continue;
      }
      code = Number(name.slice(1));
    }
    if (code in CONTROL_CODES) {
      keys.push(CONTROL_CODES[code]);
    } else if (code >= 32 && code < 127) {
      keys.push(String.fromCharCode(code));
    } else if (code > 127 && code < 256 || code === 127) {
      keys.push(glyphs[code]);  // typed as the character it shows
    } else {
      throw new Error(`no browser key types the code ${code}`);
    }
  }
  return keys;
}

const KEY_CODES = {
  Enter: ['Enter', 13], Backspace: ['Backspace', 8], Tab: ['Tab', 9],
  Escape: ['Escape', 27], Insert: ['Insert', 45], Delete: ['Delete', 46],
  Home: ['Home', 36], End: ['End', 35], PageUp: ['PageUp', 33],
  PageDown: ['PageDown', 34], ArrowLeft: ['ArrowLeft', 37],
  ArrowUp: ['ArrowUp', 38], ArrowRight: ['ArrowRight', 39],
  ArrowDown: ['ArrowDown', 40], Shift: ['ShiftLeft', 16],
};
for (let n = 1; n <= 12; ++n) {
  KEY_CODES[`F${n}`] = [`F${n}`, 111 + n];
}

// Presses the keys of a script one by one; returns how many there were.
export async function typeScript(game, script) {
  const keys = scriptKeys(script);
  for (const key of keys) {
    await pressKey(game, key);
  }
  return keys.length;
}

// Presses one key (a browser key name) through chromium's input pipeline,
// as a keyboard would: a trusted keydown and keyup.
export async function pressKey(game, name) {
  const control = name.startsWith('Ctrl+') && name.length > 5;
  const key = control ? name.slice(5) : name;
  const event = { key, modifiers: control ? 2 : 0 };
  if (key in KEY_CODES) {
    [event.code, event.windowsVirtualKeyCode] = KEY_CODES[key];
  } else if (/^[a-z]$/i.test(key)) {
    event.code = `Key${key.toUpperCase()}`;
    event.windowsVirtualKeyCode = key.toUpperCase().charCodeAt(0);
  }
  if (!control && Array.from(key).length === 1) {
    event.text = key;
  }
  await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event });
  await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}

// The game's code page 437 table, read from its one source.
export function cp437Glyphs() {
  const text = readFileSync(join(SOURCE, 'src/console/cp437.hpp'), 'utf8');
  const body = text.slice(text.indexOf('= {'));
  return [...body.matchAll(/0x([0-9A-F]{4})/g)]
      .map((m) => String.fromCodePoint(parseInt(m[1], 16)));
}

// The PC's sixteen colours, from the console's palette.
export function pcPalette() {
  const text = readFileSync(join(SOURCE, 'src/console/palette.hpp'), 'utf8');
  return [...text.matchAll(/\{0x([0-9A-F]{2}), 0x([0-9A-F]{2}), 0x([0-9A-F]{2})\}/g)]
      .map((m) => `rgb(${parseInt(m[1], 16)}, ${parseInt(m[2], 16)}, ${parseInt(m[3], 16)})`);
}

// The screen as the page shows it: each row's text, each cell's attribute
// byte rebuilt from the colours the browser computed for it (and whether it
// blinks), and the cursor drawn over it.
export async function readScreen(game, palette = pcPalette()) {
  const raw = await game.page.evaluate(() => {
    const screen = document.getElementById('screen');
    // read in the blink's visible phase; nothing runs in between
    const hidden = screen.classList.contains('text-off');
    screen.classList.remove('text-off');
    const rows = [...screen.querySelectorAll('.row')];
    const result = {
      text: rows.map((row) => row.textContent),
      cells: rows.map((row) => [...row.children].map((cell) => {
        const style = getComputedStyle(cell);
        return [style.color, style.backgroundColor,
                cell.classList.contains('k')];
      })),
    };
    if (hidden) {
      screen.classList.add('text-off');
    }
    const cursor = document.getElementById('cursor');
    const style = getComputedStyle(cursor);
    result.cursor = style.display === 'none' ? null : {
      left: parseFloat(style.left), top: parseFloat(style.top),
      width: parseFloat(style.width), height: parseFloat(style.height),
      colour: style.backgroundColor,
    };
    return result;
  });
  const colour = (css, where) => {
    const index = palette.indexOf(css);
    if (index < 0) {
      throw new Error(`${where}: ${css} is none of the PC's colours`);
    }
    return index;
  };
  const attr = raw.cells.map((row, r) => row.map(([fg, bg, blink], c) => {
    const where = `row ${r + 1}, column ${c + 1}`;
    const background = colour(bg, where);
    if (background > 7) {
      throw new Error(`${where}: the background ${bg} is a bright colour`);
    }
    return (blink ? 0x80 : 0) | background << 4 | colour(fg, where);
  }));
  let cursor = null;
  if (raw.cursor) {
    // 8 x 16 font pixels a cell, 2 of them a scan line
    const row = Math.floor(raw.cursor.top / 16) + 1;
    cursor = {
      row,
      column: raw.cursor.left / 8 + 1,
      first_line: (raw.cursor.top - (row - 1) * 16) / 2,
      last_line: (raw.cursor.top + raw.cursor.height - (row - 1) * 16) / 2 - 1,
      colour: colour(raw.cursor.colour, 'the cursor'),
    };
  }
  return { text: raw.text, attr, cursor };
}

// The first square offered on the map (rows as readScreen gives them): its
// row's digit and column's letter, or null.
export function offeredSquare(rows) {
  for (let row = 1; row <= 9; ++row) {
    const line = rows[2 * row] ?? '';
    for (let column = 0; column < 12; ++column) {
      if (line[4 + 3 * column] === '*') {
        return `${row}${String.fromCharCode(65 + column)}`;
      }
    }
  }
  return null;
}
