// The page around the game's module: it hands the program the keys typed,
// tapped or entered as text, and says what the page says around a run.
// screen.js draws the cells; keys.js names the keys; keypad.js is the key
// set for thumbs; speech.js is what a screen reader reads; offline.js
// keeps the page for play with no network.
import { beep, wakeAudio } from './audio.js';
import { codeOfEvent, codeOfName, codesOfText, setKeyTables } from './keys.js';
import { createKeypad } from './keypad.js';
import { startOffline } from './offline.js';
import { createScreen } from './screen.js';
import { createSpeech } from './speech.js';

const screenEl = document.getElementById('screen');
const statusEl = document.getElementById('status');
const typingEl = document.getElementById('typing');
const helpEl = document.getElementById('help');
const screen = createScreen(screenEl, document.getElementById('stage'));
const speech = createSpeech(screen, document.getElementById('screen-text'),
                            document.getElementById('speech'));
// a phone's own keyboard only when asked for: it would hide the key set
const touch = window.matchMedia('(pointer: coarse)');

let keys = [];             // typed, not yet taken
let waiting = null;        // the program's wake-up while it waits
let keysTaken = 0;
let lastKey = -1;
let enterKey = -1;
let running = false;
let game = null;

function start(glyphTable, palette, keyNames, other, glyphBase) {
  setKeyTables(keyNames, screen.start(glyphTable, palette), other, glyphBase);
  enterKey = codeOfName('Enter');
}

// The keys go to the program in the order they came; the first wakes it
// if it waits.
function type(codes) {
  if (!running || !codes.length) {
    return;
  }
  wakeAudio();
  keys.push(...codes);
  if (waiting) {
    const wakeUp = waiting;
    waiting = null;
    wakeUp(take(keys.shift()));
  }
}

function take(code) {
  ++keysTaken;
  lastKey = code;
  screenEl.dataset.keysTaken = keysTaken;
  screenEl.setAttribute('aria-busy', 'true');
  return code;
}

function nextKey(wakeUp) {
  if (keys.length) {
    wakeUp(take(keys.shift()));
    return;
  }
  waiting = wakeUp;
  speech.waiting(lastKey !== enterKey && lastKey >= 0);
  screenEl.setAttribute('aria-busy', 'false');
}

function pollKey() {
  return keys.length ? take(keys.shift()) : -1;
}

function onKeyDown(event) {
  if (helpEl.open || event.target.closest?.('button, dialog')) {
    return;  // the page's own controls keep their keys
  }
  if (!running) {
    if (game && event.key === 'Enter' && !event.repeat) {
      event.preventDefault();
      play();
    }
    return;
  }
  // Shift+Tab leaves the game's keys for the page's buttons
  const code = event.key === 'Tab' && event.shiftKey ? undefined : codeOfEvent(event);
  if (code !== undefined) {
    event.preventDefault();
    type([code]);
  }
}

// Characters that come as text, not as a key: a dead key's or an input
// method's composition, a phone's keyboard, a paste.
let composing = false;
typingEl.addEventListener('compositionstart', () => {
  composing = true;
});
typingEl.addEventListener('compositionend', (event) => {
  composing = false;
  typingEl.value = '';
  type(codesOfText(event.data ?? ''));
});
typingEl.addEventListener('beforeinput', (event) => {
  if (composing || event.isComposing || event.inputType === 'insertCompositionText') {
    return;  // taken whole when the composition ends
  }
  event.preventDefault();
  if (event.inputType === 'deleteContentBackward') {
    type([codeOfName('Backspace')]);
  } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
    type([enterKey]);
  } else if (event.inputType.startsWith('insert')) {
    type(codesOfText(event.data ?? event.dataTransfer?.getData('text/plain') ?? ''));
  }
});

// The keyboard goes to the text field, where text input arrives; a touch
// device's keyboard opens only from its key.
function takeKeyboard() {
  if (!touch.matches && !helpEl.open && document.activeElement !== typingEl &&
      String(window.getSelection()) === '') {
    typingEl.focus({ preventScroll: true });
  }
}

function say(text, button, action) {
  statusEl.textContent = text;
  if (button) {
    const press = document.createElement('button');
    press.type = 'button';
    press.textContent = button;
    press.addEventListener('click', action);
    statusEl.appendChild(press);
  }
  statusEl.hidden = text === '';
}

function showFocus() {
  if (running) {
    say(document.hasFocus() ? '' :
        'The game does not have the keyboard: click the page to go on.');
  }
}

function play() {
  running = true;
  keys = [];
  waiting = null;
  keysTaken = 0;
  lastKey = -1;
  speech.forget();
  screenEl.dataset.keysTaken = 0;
  screenEl.dataset.state = 'running';
  showFocus();
  takeKeyboard();
  game.ccall('web_play', 'number', ['number', 'number'],
             [setting('computer'), setting('pace')], { async: true }).then(
    () => {
      ended('The game has ended.');
    },
    (error) => {
      ended(`The game stopped: ${error}.`);
    });
}

// A whole number from the page's address (?computer=2&pace=0), else -1.
function setting(name) {
  const value = new URLSearchParams(window.location.search).get(name);
  return value !== null && /^[0-9]{1,6}$/.test(value) ? Number(value) : -1;
}

function ended(text) {
  running = false;
  waiting = null;
  screenEl.dataset.state = 'ended';
  screenEl.setAttribute('aria-busy', 'false');
  screen.hideCursor();
  say(`${text} Press Enter or`, 'Play again', play);
}

createKeypad(document.getElementById('keypad'), (name) => {
  if (running) {
    type([codeOfName(name)]);
  } else if (game && name === 'Enter') {
    play();
  }
}, () => typingEl.focus());

document.getElementById('help-button').addEventListener('click', () => {
  helpEl.showModal();
});
helpEl.addEventListener('close', takeKeyboard);

window.addEventListener('keydown', onKeyDown);
// the stage changes with the window, the key set and the status line
new ResizeObserver(screen.fit).observe(document.getElementById('stage'));
window.addEventListener('blur', showFocus);
window.addEventListener('focus', showFocus);
window.addEventListener('mousedown', () => {
  window.focus();
});
window.addEventListener('click', takeKeyboard);
// Leaving the page ends the game: the browser asks first, once anything
// has been typed.
window.addEventListener('beforeunload', (event) => {
  if (running && keysTaken > 0) {
    event.preventDefault();
    event.returnValue = '';
  }
});

startOffline({
  idle: () => !running || keysTaken === 0,
  offer: (activate) => say('A new version of the page is ready.', 'Use it now', activate),
});

Object.assign(window.novaroute.page,
              { start, present: screen.present, nextKey, pollKey, beep });
window.novaroute.game.then((instance) => {
  game = instance;
  play();
}, (error) => {
  say(`The game cannot start in this browser: ${error}.`);
});
