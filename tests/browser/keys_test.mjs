// The keyboard in a real browser: F1 reaches the game, the browser keeps
// its own shortcuts, characters beyond ASCII arrive as the code page's.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, openGame, pressKey, readScreen, skipUnlessReady,
         waitForKeyWait, waitUntil, typeScript } from './harness.mjs';

skipUnlessReady();

const CLOCK = { hours: 12, minutes: 34, seconds: 56 };
let session;
before(async () => {
  session = await launchBrowser();
});
after(async () => {
  await session?.close();
});

// Records, after the page's own handler, whether each key kept its default.
async function watchDefaults(game) {
  await game.page.evaluate(() => {
    window.keyDefaults = [];
    window.addEventListener('keydown', (event) => {
      const name = (event.ctrlKey ? 'Ctrl+' : '') + event.key;
      window.keyDefaults.push([name, event.defaultPrevented]);
    });
  });
}

function corner(screen) {
  return screen.text.slice(0, 3).map((row) => row.slice(0, 20));
}

describe('keys', () => {
  it('F1 opens the game-length dialogue once the typed line is entered', async () => {
    const game = await openGame(session, { time: CLOCK });
    await watchDefaults(game);
    await typeScript(game, '2<F1>');
    await waitForKeyWait(game, 2);
    // the line is undisturbed: F1 is no typed character
    assert.equal((await readScreen(game)).text[0].trimEnd(), 'HOW MANY PLAYERS (2-4)? 2');
    await typeScript(game, '\r');
    await waitForKeyWait(game, 3);
    let screen = await readScreen(game);
    assert.deepEqual(corner(screen), ['Present move= 0     ', 'Present max.= 48    ',
                                      'New maximum=?       ']);
    assert.equal(screen.text[0].slice(20).trimEnd(), '4)? 2', 'only the corner is covered');
    assert.deepEqual([screen.cursor.row, screen.cursor.column], [3, 15]);

    // the new maximum holds: the next dialogue shows it
    await typeScript(game, '60\rANN<F1>\r');
    await waitForKeyWait(game, 11);
    screen = await readScreen(game);
    assert.deepEqual(corner(screen).slice(0, 2), ['Present move= 0     ', 'Present max.= 60    ']);
    assert.match(screen.text[5], /^PLAYER {2}1 WHAT IS YOUR NAME\? ANN/);

    const defaults = await game.page.evaluate(() => window.keyDefaults);
    assert.deepEqual(defaults.filter(([name]) => name === 'F1'),
                     [['F1', true], ['F1', true]], 'the browser never sees F1');
    assert.deepEqual(game.errors, []);
    await game.page.close();
  });

  it('shows the cursor while a line is typed: an underline, in insert mode the lower half',
     async () => {
       const game = await openGame(session, { time: CLOCK });
       const shape = async () => {
         const { cursor } = await readScreen(game);
         return cursor && [cursor.row, cursor.column, cursor.first_line, cursor.last_line];
       };
       assert.deepEqual(await shape(), [1, 25, 6, 7]);
       await typeScript(game, '2\r');
       await waitForKeyWait(game, 2);
       assert.deepEqual(await shape(), [6, 30, 6, 7]);
       await typeScript(game, 'AB<Left><Ins>');
       await waitForKeyWait(game, 6);
       assert.deepEqual(await shape(), [6, 31, 4, 7]);
       await typeScript(game, '\r');  // Enter leaves insert mode
       await waitForKeyWait(game, 7);
       assert.deepEqual((await shape()).slice(2), [6, 7]);
       // no line is typed during the pause after the names
       await typeScript(game, 'CD\r');
       await waitUntil(game,
           () => document.getElementById('screen').dataset.keysTaken === '10');
       assert.equal(await shape(), null);
       await game.page.close();
     });

  it('redraws only the cells a key changed', async () => {
    const game = await openGame(session, { time: CLOCK });
    await typeScript(game, '2\rAN');
    await waitForKeyWait(game, 4);
    await game.page.evaluate(() => {
      window.touched = new Set();
      const screen = document.getElementById('screen');
      new MutationObserver((records) => {
        for (const record of records) {
          const cell = record.target.nodeType === Node.TEXT_NODE ?
            record.target.parentNode : record.target;
          if (cell.parentNode?.classList?.contains('row')) {
            const row = [...screen.querySelectorAll('.row')].indexOf(cell.parentNode);
            window.touched.add(`${row + 1},${[...cell.parentNode.children].indexOf(cell) + 1}`);
          }
        }
      }).observe(screen, { subtree: true, characterData: true, attributes: true,
                           childList: true });
    });
    await typeScript(game, 'N');   // the echo: one cell
    await waitForKeyWait(game, 5);
    await typeScript(game, '<BS>');  // the cell blanked again
    await waitForKeyWait(game, 6);
    const touched = await game.page.evaluate(() => [...window.touched]);
    assert.deepEqual(touched, ['6,32']);
    await game.page.close();
  });

  it('takes only the game\'s keys from the browser', async () => {
    const game = await openGame(session, { time: CLOCK });
    await watchDefaults(game);
    for (const key of ['Ctrl+t', 'Ctrl+l', 'Shift', '2', 'Backspace', 'ArrowLeft', 'Tab',
                       'Ctrl+End', 'F5', 'Escape']) {
      await pressKey(game, key);
    }
    await waitForKeyWait(game, 7);
    const defaults = await game.page.evaluate(() => window.keyDefaults);
    assert.deepEqual(defaults, [
      ['Ctrl+t', false], ['Ctrl+l', false], ['Shift', false],
      ['2', true], ['Backspace', true], ['ArrowLeft', true], ['Tab', true],
      ['Ctrl+End', true], ['F5', true], ['Escape', true],
    ]);
    await game.page.close();
  });

  it('sounds the refusal as two short tones, once a key has let the page make sound',
     async () => {
       const RECORD_TONES = `(() => {
         window.tones = [];
         const create = AudioContext.prototype.createOscillator;
         AudioContext.prototype.createOscillator = function () {
           const tone = create.call(this);
           window.tones.push(tone);
           return tone;
         };
       })();`;
       const game = await openGame(session, { time: CLOCK, init: RECORD_TONES });
       await typeScript(game, '<F5>');  // a function key the line refuses
       await waitForKeyWait(game, 1);
       await waitUntil(game, () => window.tones.length === 2);
       const tones = await game.page.evaluate(() => window.tones.map((t) => t.frequency.value));
       assert.deepEqual(tones, [1000, 500]);
       await game.page.close();
     });

  it('types the code page\'s characters and refuses others', async () => {
    const game = await openGame(session, { time: CLOCK });
    await typeScript(game, '2\r');
    await waitForKeyWait(game, 2);
    for (const key of ['Z', 'é', 'Ж', 'Φ', '½']) {
      await pressKey(game, key);
    }
    await waitForKeyWait(game, 7);
    const screen = await readScreen(game);
    assert.match(screen.text[5], /WHAT IS YOUR NAME\? ZéΦ½ *$/);
    await game.page.close();
  });

  it('takes a typed picture of a control code as a character, never as the key', async () => {
    const game = await openGame(session, { time: CLOCK });
    await typeScript(game, '2\r');
    await waitForKeyWait(game, 2);
    // ♥ is code 3 (the break), ♪ 13 (Enter), ◘ 8 (Backspace): each refused;
    // ☺ (code 1) is stored, as a typed ☺ always was.
    for (const key of ['A', '♥', '♪', '◘', '☺']) {
      await pressKey(game, key);
    }
    await waitForKeyWait(game, 7);
    assert.equal(await game.page.$eval('#screen', (e) => e.dataset.state), 'running');
    const screen = await readScreen(game);
    assert.match(screen.text[5], /WHAT IS YOUR NAME\? A☺ *$/);
    await game.page.close();
  });

  it('Ctrl-C breaks the game unless text is selected, then the page offers another run',
     async () => {
       const game = await openGame(session, { time: CLOCK });
       await typeScript(game, '3');
       // with the first row selected, Ctrl-C copies
       await game.page.evaluate(() => {
         const range = document.createRange();
         range.selectNodeContents(document.querySelector('#screen .row'));
         window.getSelection().removeAllRanges();
         window.getSelection().addRange(range);
       });
       await pressKey(game, 'Ctrl+c');
       await waitForKeyWait(game, 1);
       assert.equal(await game.page.$eval('#screen', (e) => e.dataset.state), 'running');
       await game.page.evaluate(() => window.getSelection().removeAllRanges());

       await pressKey(game, 'Ctrl+c');
       await waitUntil(game,
           () => document.getElementById('screen').dataset.state === 'ended');
       const status = await game.page.$eval('#status', (e) => e.textContent);
       assert.match(status, /ended/);
       assert.equal((await readScreen(game)).cursor, null);

       await pressKey(game, 'Enter');
       await waitForKeyWait(game, 0);
       const screen = await readScreen(game);
       assert.equal(screen.text[0].trimEnd(), 'HOW MANY PLAYERS (2-4)?');
       assert.equal(await game.page.$eval('#status', (e) => e.hidden), true);
       // and a screen reader hears the first question again
       assert.equal(await game.page.$eval('#speech p:last-child', (e) => e.textContent),
                    'HOW MANY PLAYERS (2-4)?');
       await game.page.close();
     });
});

describe('text input', () => {
  // Counts the oscillators the page starts: two for each refusal it sounds.
  const COUNT_TONES = `(() => {
    window.tones = 0;
    const create = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function () {
      ++window.tones;
      return create.call(this);
    };
  })();`;

  async function namePrompt() {
    const game = await openGame(session, { time: CLOCK, init: COUNT_TONES });
    await typeScript(game, '2\r');
    await waitForKeyWait(game, 2);
    return game;
  }

  const name = async (game) => (await readScreen(game)).text[5].replace(/ +$/, '');

  it('types what an input method or a dead key composes, and inserted text, as keys',
     async () => {
       const game = await namePrompt();
       await typeScript(game, 'Zo');
       // a dead key: the composition shows ¨, the key after it commits ë
       await game.cdp.send('Input.imeSetComposition',
                           { text: '¨', selectionStart: 1, selectionEnd: 1 });
       await game.cdp.send('Input.insertText', { text: 'ë' });
       await waitForKeyWait(game, 5);
       assert.equal(await name(game), 'PLAYER  1 WHAT IS YOUR NAME? Zoë');
       // text with no key behind it: an accent menu, a phone's keyboard;
       // a decomposed e and diaeresis is the code page's ë too
       await game.cdp.send('Input.insertText', { text: 'ë' });
       await game.cdp.send('Input.insertText', { text: 'e\u0308' });
       await waitForKeyWait(game, 7);
       assert.equal(await name(game), 'PLAYER  1 WHAT IS YOUR NAME? Zoëëë');
       await typeScript(game, '<BS><BS>\r');
       await waitForKeyWait(game, 10);
       assert.match((await readScreen(game)).text[7], /PLAYER {2}2 WHAT IS YOUR NAME\?/);
       assert.equal(await game.page.evaluate(() => window.tones), 0);
       assert.deepEqual(game.errors, []);
       await game.page.close();
     });

  it('refuses text the code page lacks, sounding once for a burst', async () => {
    const game = await namePrompt();
    await game.cdp.send('Input.insertText', { text: 'AЖ' });
    await waitForKeyWait(game, 4);
    assert.equal(await name(game), 'PLAYER  1 WHAT IS YOUR NAME? A');
    await waitUntil(game, () => window.tones === 2);
    await new Promise((done) => setTimeout(done, 300));  // the burst is over
    // a paste of two thousand refused characters: one refusal sounds
    await game.cdp.send('Input.insertText', { text: 'Ж'.repeat(2000) });
    await waitForKeyWait(game, 2004);
    await new Promise((done) => setTimeout(done, 300));
    assert.equal(await game.page.evaluate(() => window.tones), 4);
    assert.equal(await name(game), 'PLAYER  1 WHAT IS YOUR NAME? A');
    await game.page.close();
  });
});
