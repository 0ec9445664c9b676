// What a screen reader gets: the screen as text, a line a row with the
// map's squares in words, and a log that reads out, each time the game
// waits for a person, the lines that changed since it last spoke (the
// prompt among them), not the map's rows nor the echo of a typed key.
import { ROWS } from './screen.js';

const MAP_ROW = /^ ?([1-9]) {2}\S( {2}\S)+ *$/;   // a row number, then squares
const MAP_HEADER = /^ +A {2}B {2}C( {2}[D-L])+ *$/;
const SQUARES = { '∙': 'free', '☼': 'star', 'Φ': 'outpost', '*': 'offered' };
const KEPT_LINES = 20;

function squares(text) {
  return text.trim().split(/ +/).slice(1);
}

// A row as words: a map row names its squares; box lines are left out.
export function readable(text) {
  if (MAP_ROW.test(text)) {
    const number = text.trim().split(' ')[0];
    return `${number}: ${squares(text).map((s) => SQUARES[s] ?? s).join(', ')}`;
  }
  return text.replace(/[\u2500-\u259F]/g, ' ').replace(/ {2,}/g, ' ').trim();
}

export function createSpeech(screen, textEl, logEl) {
  const lines = [];
  for (let row = 0; row < ROWS; ++row) {
    lines.push(textEl.appendChild(document.createElement('div')));
  }
  let spoken = new Array(ROWS).fill('');
  let lastCursorRow = -1;
  screen.onChange((rows) => {
    for (const row of rows) {
      lines[row].textContent = readable(screen.rowText(row));
    }
  });

  function say(texts) {
    while (logEl.firstElementChild &&
           logEl.childElementCount + texts.length > KEPT_LINES) {
      logEl.firstElementChild.remove();
    }
    for (const text of texts) {
      const line = document.createElement('p');
      line.textContent = text;
      logEl.appendChild(line);
    }
  }

  return {
    say,
    // a new run of the program: its first screen is read out whole
    forget() {
      spoken = new Array(ROWS).fill('');
      lastCursorRow = -1;
    },
    // The game waits for a person's key; `edited` when the key before was
    // one that edits the line being typed.
    waiting(edited) {
      const now = lines.map((line) => line.textContent);
      const changed = [];
      for (let row = 0; row < ROWS; ++row) {
        if (now[row] !== spoken[row] && now[row] !== '') {
          changed.push(row);
        }
      }
      const cursorRow = screen.cursor().row - 1;
      const echo = edited && cursorRow === lastCursorRow &&
                   changed.every((row) => row === cursorRow);
      spoken = now;
      lastCursorRow = cursorRow;
      if (echo || !changed.length) {
        return;
      }
      const texts = [];
      const offers = [];
      let map = false;
      for (const row of changed) {
        const text = screen.rowText(row);
        if (MAP_ROW.test(text) || MAP_HEADER.test(text)) {
          map = true;
        } else {
          texts.push(now[row]);
        }
      }
      if (map) {
        for (let row = 0; row < ROWS; ++row) {
          const text = screen.rowText(row);
          if (MAP_ROW.test(text)) {
            squares(text).forEach((square, column) => {
              if (square === '*') {
                offers.push(text.trim()[0] + String.fromCharCode(65 + column));
              }
            });
          }
        }
        texts.splice(Math.min(1, texts.length), 0,
                     offers.length ? `The map: offered ${offers.join(', ')}.` :
                                     'The map.');
      }
      say(texts);
    },
  };
}
