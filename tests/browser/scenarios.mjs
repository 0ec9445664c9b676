// The recorded games of tests/scenarios/ as the browser tests read them:
// the script (its clock, keys and kept waits) and the kept screens.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';

// The keys in the tests' key notation, line breaks left out and `\r`,
// `\\` turned into the notation's own forms.
export function readScript(file) {
  const script = { time: null, screens: [], keys: '' };
  let inKeys = false;
  readFileSync(file, 'utf8').split('\n').forEach((raw, index) => {
    const line = raw.replace(/\r$/, '');
    const where = `${file}:${index + 1}`;
    if (line.startsWith('#')) {
      return;
    }
    if (inKeys) {
      script.keys += line.replace(/\\(.?)/g, (whole, next) => {
        if (next === 'r') return '\r';
        if (next === '\\') return '<#92>';
        throw new Error(`${where}: a backslash is \\r or \\\\`);
      });
      return;
    }
    const [word, ...rest] = line.trim().split(/\s+/);
    if (word === 'time') {
      const m = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(rest[0] ?? '');
      if (!m) {
        throw new Error(`${where}: the time must read HH:MM:SS.hh`);
      }
      script.time = { hours: +m[1], minutes: +m[2], seconds: +m[3], hundredths: +m[4] };
    } else if (word === 'screens') {
      script.screens.push(...rest.map(Number));
    } else if (word === 'keys') {
      inKeys = true;
    } else if (word !== '') {
      throw new Error(`${where}: unknown line`);
    }
  });
  if (!script.time || !inKeys) {
    throw new Error(`${file}: needs a time and keys`);
  }
  return script;
}

const ROWS = 25;

export function readScreenFile(file) {
  const lines = readFileSync(file, 'utf8').split('\n');
  const block = (name, count) => {
    const at = lines.indexOf(name);
    if (at < 0) {
      throw new Error(`${file}: no ${name}`);
    }
    return lines.slice(at + 1, at + 1 + count);
  };
  const strip = (row) => {
    const cells = Array.from(row);
    if (cells.length !== 41 || cells[40] !== '|') {
      throw new Error(`${file}: a row must be 40 cells and "|": ${row}`);
    }
    return cells.slice(0, 40);
  };
  const legend = new Map();
  const legendAt = lines.indexOf('legend');
  for (let i = legendAt + 1; /^. [0-9A-F]{2}$/.test(lines[i] ?? ''); ++i) {
    legend.set(lines[i][0], parseInt(lines[i].slice(2), 16));
  }
  const cursor = lines.find((l) => l.startsWith('cursor ')).split(' ');
  return {
    where: (lines.find((l) => l.startsWith('where ')) ?? '').slice(6),
    text: block('text', ROWS).map((row) => strip(row).join('')),
    attr: block('attr', ROWS).map((row) => strip(row).map((letter) => {
      if (!legend.has(letter)) {
        throw new Error(`${file}: the letter ${letter} is not in the legend`);
      }
      return legend.get(letter);
    })),
    cursor: { row: +cursor[1], column: +cursor[2], shown: cursor[3] === 'shown' },
    legend,
  };
}

// Every folder with a script, by name.
export function scenarios(folder) {
  return readdirSync(folder, { withFileTypes: true })
      .filter((entry) => entry.isDirectory() && existsSync(join(folder, entry.name, 'script')))
      .map((entry) => entry.name).sort();
}

export function screenFileName(wait) {
  return `wait_${String(wait).padStart(4, '0')}.screen`;
}

const LETTERS = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ';

// A screen read from the page in the same file form, the expectation's
// letters kept for the same attributes so that the two line up in a diff.
export function formatScreen(name, wait, where, screen, legend) {
  const letters = new Map([...legend].map(([letter, attr]) => [attr, letter]));
  letters.set(0x07, '.');
  const letterOf = (attr) => {
    if (!letters.has(attr)) {
      const used = new Set(letters.values());
      letters.set(attr, [...LETTERS].find((l) => !used.has(l)));
    }
    return letters.get(attr);
  };
  const attr = screen.attr.map((row) => row.map(letterOf).join('') + '|');
  const cursor = screen.cursor ?
    `cursor ${screen.cursor.row} ${screen.cursor.column} shown` : 'cursor 1 1 hidden';
  return [
    `scenario ${name}`, `wait ${wait}`, `where ${where}`,
    'text', ...screen.text.map((row) => row + '|'),
    'attr', ...attr,
    'legend', ...[...letters].sort((a, b) => (a[1] < b[1] ? -1 : 1))
        .filter(([, letter]) => attr.some((row) => row.includes(letter)))
        .map(([value, letter]) => `${letter} ${value.toString(16).toUpperCase().padStart(2, '0')}`),
    cursor, '',
  ].join('\n');
}
