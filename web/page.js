// The page around the game's module: it hands the program the keys typed,
// tapped or entered as text, and says what the page says around a run.
// screen.js draws the cells; keys.js names the keys; keypad.js is the key
// set for thumbs; speech.js is what a screen reader reads; offline.js
// keeps the page for play with no network; record_store.js keeps the game;
// turn_notice.js tells a room's seat that its turn has come; story.js
// draws the game's story beside the screen, replay.js a replay's buttons
// and slider; my_games.js lists the games and rooms this browser keeps.
import { beep, wakeAudio } from './audio.js';
import { startChat } from './chat.js';
import { codeOfEvent, codeOfName, codesOfText, setKeyTables } from './keys.js';
import { createKeypad } from './keypad.js';
import { startMyGames } from './my_games.js';
import { startOffline } from './offline.js';
import { ENDED, MODE, createKeeper, saveRecord } from './record_store.js';
import { createReplayControls } from './replay.js';
import { createScreen } from './screen.js';
import { createSpeech } from './speech.js';
import { createStory } from './story.js';
import { startTurnNotice } from './turn_notice.js';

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

const story = createStory(document.getElementById('story'));
let storyRecord = new Uint8Array(0);  // the record the story is told of
let storyAnswers = -1;                // as far as this (-1: all of it)
let storyTimer = 0;
let seekTo = -1;                      // where the slider asks to go

// The story is told by the game's module (web_tell_story), between the
// program's steps, at most a few times a second however fast a replay runs.
function tellStory(record, answers) {
  storyRecord = record;
  storyAnswers = answers;
  if (!storyTimer) {
    storyTimer = setTimeout(() => {
      storyTimer = 0;
      // Called straight, not through ccall, which would take a replay
      // waiting for a key for its own wait. A room's page has no module of
      // its own: the server tells its story.
      if (game && '_web_tell_story' in game) {
        game._web_tell_story(storyAnswers);
      }
    }, running ? 150 : 0);
  }
}

const replay = createReplayControls(document.getElementById('replay'), (name) => {
  type([codeOfName(name)]);
}, (answers) => {
  seekTo = answers;
  // any key wakes the replay, which asks for the slider's place first
  type([codeOfName('Escape')]);
});

function replayAt(answers, total) {
  replay.at(answers, total);
  tellStory(storyRecord, answers);
}

function replaySeek() {
  const answers = seekTo;
  seekTo = -1;
  return answers;
}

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
  if (document.querySelector('dialog[open]') || event.target.closest?.('button, dialog')) {
    return;  // the page's own controls keep their keys
  }
  if (!running) {
    if (game && event.key === 'Enter' && !event.repeat) {
      event.preventDefault();
      keeper.enter();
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
  if (!touch.matches && !document.querySelector('dialog[open]') &&
      document.activeElement !== typingEl &&
      String(window.getSelection()) === '') {
    typingEl.focus({ preventScroll: true });
  }
}

// The bar's line, with a button for each choice (its text, its action).
function say(text, ...choices) {
  statusEl.textContent = text;
  for (let i = 0; i + 1 < choices.length; i += 2) {
    const press = document.createElement('button');
    press.type = 'button';
    press.textContent = choices[i];
    press.addEventListener('click', choices[i + 1]);
    statusEl.append(' ', press);
  }
  statusEl.hidden = text === '';
}

function showFocus() {
  if (running) {
    if (document.hasFocus()) {
      say(...keeper.standing());
    } else {
      say('The game does not have the keyboard: click the page to go on.');
    }
  }
}

// One run of the program (record_store.js's MODE); how it ended, or null
// when it failed.
function play(mode) {
  running = true;
  keys = [];
  waiting = null;
  keysTaken = 0;
  lastKey = -1;
  speech.forget();
  screenEl.dataset.keysTaken = 0;
  screenEl.dataset.state = 'running';
  replay.hide();
  document.body.dataset.play = mode === MODE.WATCH ? 'watching' : 'running';
  if (mode === MODE.WATCH) {
    storyRecord = keeper.bridge.bytes();
  } else {
    story.hide();
  }
  showFocus();
  takeKeyboard();
  return game.ccall('web_play', 'number', ['number', 'number', 'number', 'number'],
                    [setting('computer'), setting('pace'), mode, level()],
                    { async: true }).then(
    (how) => {
      ended();
      replay.hide();
      if (how === ENDED.BY_ITSELF || (mode === MODE.WATCH && how === ENDED.WATCHED)) {
        // the whole game's story stays beside its last screen
        tellStory(mode === MODE.WATCH ? storyRecord : new TextEncoder().encode(keeper.record()),
                  -1);
      }
      return how;
    },
    (error) => {
      ended();
      say(`The game stopped: ${error}.`);
      return null;
    });
}

// ?level=easy|normal|hard as the program numbers them, else -1.
function level() {
  return ['easy', 'normal', 'hard'].indexOf(
    new URLSearchParams(window.location.search).get('level'));
}

// A whole number from the page's address (?computer=2&pace=0), else -1.
function setting(name) {
  const value = new URLSearchParams(window.location.search).get(name);
  return value !== null && /^[0-9]{1,6}$/.test(value) ? Number(value) : -1;
}

function ended() {
  running = false;
  waiting = null;
  screenEl.dataset.state = 'ended';
  document.body.dataset.play = 'ended';
  screenEl.setAttribute('aria-busy', 'false');
  screen.hideCursor();
}

createKeypad(document.getElementById('keypad'), (name) => {
  if (running) {
    type([codeOfName(name)]);
  } else if (game && name === 'Enter') {
    keeper.enter();
  }
}, () => typingEl.focus());

document.getElementById('help-button').addEventListener('click', () => {
  helpEl.showModal();
  helpEl.scrollTop = 0;  // from its heading, whatever took the focus
});
helpEl.addEventListener('close', takeKeyboard);

window.addEventListener('keydown', onKeyDown);
// the stage changes with the window, the key set and the status line; a
// window moved to a display of other pixels changes only the ratio
new ResizeObserver(screen.fit).observe(document.getElementById('stage'));
window.addEventListener('resize', screen.fit);
window.addEventListener('blur', showFocus);
window.addEventListener('focus', showFocus);
window.addEventListener('mousedown', () => {
  window.focus();
});
window.addEventListener('click', takeKeyboard);
// A record file opened or dropped on the page goes on or is played back.
const openEl = document.getElementById('open-file');
document.getElementById('open-button').addEventListener('click', () => openEl.click());
openEl.addEventListener('change', () => {
  if (openEl.files.length) {
    keeper.opened(openEl.files[0]);
  }
  openEl.value = '';
});
window.addEventListener('dragover', (event) => {
  if (event.dataTransfer.types.includes('Files')) {
    event.preventDefault();
  }
});
window.addEventListener('drop', (event) => {
  if (event.dataTransfer.files.length) {
    event.preventDefault();
    keeper.opened(event.dataTransfer.files[0]);
  }
});
// a room's record is the server's
document.getElementById('download-button').addEventListener('click', () => (
  game?.download ? game.download() : keeper.download()));
// what Ctrl+C does, for a device without the key
document.getElementById('stop-button').addEventListener('click', () => type([codeOfName('Ctrl+c')]));

startTurnNotice(document.getElementById('bar'));
startChat(document.getElementById('main'));
startOffline({
  idle: () => !running || keysTaken === 0,
  offer: (activate) => say('A new version of the page is ready.', 'Use it now', activate),
});

const keeper = createKeeper({
  say,
  run: play,
  check: () => game.ccall('web_check_record', 'number', [], []),
  touch: () => touch.matches,
  stop: () => document.getElementById('stop-button').click(),
  module: (page) => window.createNovaroute({ page }),
});
let keeping = false;
startMyGames({ bar: document.getElementById('bar'), games: () => (keeping ? keeper.games : null) })
  .addEventListener('close', takeKeyboard);
const newButton = document.getElementById('new-button');
newButton.addEventListener('click', () => keeper.newGame());
Object.assign(window.novaroute.page,
              { start, present: screen.present, nextKey, pollKey, beep, record: keeper.bridge,
                replayAt, replaySeek, replayEnded: () => keeper.replayEnded(), storyRecord: () => storyRecord,
                storyTold: (json) => story.show(json),
                putAside: keeper.putAside, saveRecord });
window.novaroute.game.then((instance) => {
  game = instance;
  const keeps = '_web_check_record' in instance;
  document.getElementById('open-button').hidden = !keeps;
  document.getElementById('download-button').hidden = !keeps && !instance.download;
  newButton.hidden = !keeps;
  keeping = keeps;
  keeper.begin({ keeps });
}, (error) => {
  say(`The game cannot start in this browser: ${error}.`);
});
