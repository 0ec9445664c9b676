// The game kept in the browser as it is played: its record (doc/record.md)
// in IndexedDB, written again after every answer the game takes, so that a
// reload, a closed tab or a crashed browser comes back to the game where
// it stood. A record file opened (a button, or dropped on the page) goes on
// or is played back; "Download game" saves the record as a file. Starting
// anything else puts the kept game aside: nothing here deletes a game that
// was not finished.
//
// The page goes through a reload for every change of game: a run of the
// program cannot be left halfway, and the page that starts comes back to
// whatever is kept.

// What web_play is asked to do, and how it ends (src/web/web_main.cpp).
export const MODE = { NEW_GAME: 0, GO_ON: 1, WATCH: 2 };
export const ENDED = { BY_ITSELF: 0, STOPPED: 1, REFUSED: 2, WATCHED: 3 };
const FOUND = { BAD: 0, GOES_ON: 1, HAS_ENDED: 2 };

// Far more than any game's record (a whole game is a few kilobytes).
const MAX_RECORD_BYTES = 4 << 20;
const FINISHED_KEPT = 3;
const STORE = 'records';
// A copy of the game's record written at once: a page left right after an
// answer may not see its IndexedDB write through, this one it does.
const MIRROR = 'novaroute-game';

function mirror(record) {
  try {
    if (record === null) {
      localStorage.removeItem(MIRROR);
    } else {
      localStorage.setItem(MIRROR, record);
    }
  } catch {
    // IndexedDB alone, then
  }
}

// The kept record, or its copy where that goes further.
function newerOf(kept) {
  let copy = null;
  try {
    copy = localStorage.getItem(MIRROR);
  } catch {
    return kept;
  }
  const known = kept ?? '';
  return copy !== null && copy.length > known.length && copy.startsWith(known) ? copy : kept;
}

function request(operation) {
  return new Promise((done, failed) => {
    operation.onsuccess = () => done(operation.result);
    operation.onerror = () => failed(operation.error);
  });
}

function openDatabase() {
  const opening = indexedDB.open('novaroute', 1);
  opening.onupgradeneeded = () => opening.result.createObjectStore(STORE);
  return request(opening);
}

// One transaction of the records, on the disk before it completes.
function change(db, work) {
  return new Promise((done, failed) => {
    const transaction = db.transaction(STORE, 'readwrite', { durability: 'strict' });
    work(transaction.objectStore(STORE));
    transaction.oncomplete = () => done();
    transaction.onerror = () => failed(transaction.error);
    transaction.onabort = () => failed(transaction.error);
  });
}

function read(db, key) {
  return request(db.transaction(STORE).objectStore(STORE).get(key));
}

// One game at a time in a browser: a second tab waits for the first.
function holdTheGame(waiting) {
  const locks = navigator.locks;
  if (!locks) {
    return Promise.resolve();
  }
  return new Promise((held) => {
    const hold = (lock) => {
      if (!lock) {
        return null;
      }
      held();
      return new Promise(() => {});  // for as long as the page lives
    };
    locks.request('novaroute-game', { ifAvailable: true }, hold).then((got) => {
      if (got === null) {
        waiting();
        locks.request('novaroute-game', hold);
      }
    });
  });
}

const encoder = new TextEncoder();
const text = (bytes) => new TextDecoder().decode(bytes);
const isEnd = (record) => /^[0-9a-f]{8} end\n$/.test(record.slice(record.lastIndexOf('\n', record.length - 2) + 1));

// Saves a record as a file named after `prefix` and the time.
export function saveRecord(record, prefix) {
  const now = new Date();
  const pad = (n) => String(n).padStart(2, '0');
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([record], { type: 'text/plain' }));
  link.download = `${prefix}-${now.getFullYear()}-${pad(now.getMonth() + 1)}-` +
      `${pad(now.getDate())}-${pad(now.getHours())}${pad(now.getMinutes())}.rec`;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// `page` is what the keeper does with the page: say(text, ...choices) in
// its bar, run(mode) a run of the program (a promise of how it ended),
// touch() whether it is a touch device, stop() what Ctrl+C does and
// module(page) another instance of the game's module for that page.
export function createKeeper(page) {
  let db = null;
  let bytes = new Uint8Array(0);  // the record the program reads
  let told = { line: 0, text: '' };
  let noted = '';                 // more to say of a record that goes on
  let record = '';                // the game's record as kept
  let header = false;             // a new game's header, held until an answer
  let answered = false;           // the game is kept: an answer was taken
  let standing = [];              // what the bar says while the game goes on
  let onEnter = null;             // what Enter does while no game runs
  let finishing = Promise.resolve();
  let writes = Promise.resolve();
  let writing = false;
  let unwritten = false;
  let failure = '';
  let replayEnded = () => {};     // a replay stands at its last screen

  function write() {
    mirror(record);
    if (!db) {
      return;
    }
    if (writing) {
      unwritten = true;
      return;
    }
    writing = true;
    unwritten = false;
    const kept = record;
    writes = change(db, (store) => store.put(kept, 'game')).then(() => {
      writing = false;
      if (unwritten) {
        write();
      }
    }, (error) => {
      writing = false;
      failure = `The browser would not keep the game: ${error}.`;
      page.say(failure);
    });
  }

  // Waits for the last of the game's writes.
  async function written() {
    for (;;) {
      const waited = writes;
      await waited;
      if (waited === writes && !writing) {
        return;
      }
    }
  }

  function check(record) {
    bytes = typeof record === 'string' ? encoder.encode(record) : record;
    told = { line: 0, text: '' };
    noted = '';
    return page.check();
  }

  // The kept game becomes last-1, the finished games before it move on.
  async function keepFinished() {
    await written();
    const game = await read(db, 'game');
    if (game === undefined) {
      return;
    }
    const last = [];
    for (let n = 1; n < FINISHED_KEPT; ++n) {
      last.push(await read(db, `last-${n}`));
    }
    mirror(null);
    await change(db, (store) => {
      store.put(game, 'last-1');
      last.forEach((previous, n) => previous !== undefined && store.put(previous, `last-${n + 2}`));
      store.delete('game');
    });
  }

  // Named by the time, and never one already kept: two put aside within
  // one tick of the clock stay two.
  async function asideName() {
    const name = `aside-${new Date().toISOString()}`;
    for (let n = 1; ; ++n) {
      const free = n === 1 ? name : `${name}-${n}`;
      if (await read(db, free) === undefined) {
        return free;
      }
    }
  }

  // The kept game goes with the games put aside; nothing is kept in play.
  async function putAside() {
    if (!db) {
      return;
    }
    await written();
    const game = await read(db, 'game');
    const aside = await asideName();
    mirror(null);
    await change(db, (store) => {
      if (game !== undefined) {
        store.put(game, aside);
      }
      store.delete('game');
    });
  }

  // The kept game is put aside and the page starts again.
  async function newGame() {
    await putAside();
    window.location.reload();
  }

  function goesOnText(where) {
    const more = noted ? ` ${noted[0].toUpperCase()}${noted.slice(1)}.` : '';
    return `Your game goes on where it stood${where ? `, at ${where}` : ''}.${more}`;
  }

  // A record file opened: it goes on in place of the kept game, which is
  // put aside, or it is played back.
  async function opened(file) {
    const name = file.name;
    if (!db) {
      page.say(`This page keeps no game, so ${name} cannot go on here.`);
      return;
    }
    const content = new Uint8Array(await file.arrayBuffer());
    if (content.length > MAX_RECORD_BYTES) {
      page.say(`${name} is far too large to be a game record.`);
      return;
    }
    await written();
    await change(db, (store) => store.put({ name, content }, 'opened'));
    window.location.reload();
  }

  async function goOnWithOpened() {
    const file = await read(db, 'opened');
    if (file === undefined) {
      return '';
    }
    const found = check(file.content);
    if (found === FOUND.BAD) {
      await change(db, (store) => store.delete('opened'));
      return `${file.name} cannot be opened: ${told.text}.`;
    }
    if (found === FOUND.HAS_ENDED) {
      await change(db, (store) => store.delete('opened'));
      // a touch device has no Ctrl+C to press: a button in its place
      standing = page.touch()
        ? [`${file.name} is played back.`, 'Stop', page.stop]
        : [`${file.name} is played back: space pauses, the arrows step, q stops.`];
      page.say(...standing);
      const back = () => window.location.reload();
      replayEnded = () => {
        standing = [`${file.name} has been played back. Press Enter or`, 'Back to your game',
                    back];
        page.say(...standing);
      };
      page.run(MODE.WATCH).then((how) => {
        standing = [];
        replayEnded = () => {};
        if (how === ENDED.WATCHED) {
          back();  // a key at its last screen: Enter, as the bar says
          return;
        }
        offer(`${file.name} has been played back. Press Enter or`, 'Back to your game', back);
      });
      return null;
    }
    const game = await read(db, 'game');
    const aside = await asideName();
    mirror(null);
    await change(db, (store) => {
      if (game !== undefined) {
        store.put(game, aside);
      }
      store.put(text(file.content), 'game');
      store.delete('opened');
    });
    return `${file.name} is opened.`;
  }

  // The keys of a run go to the game; Enter, once it has ended, does what
  // the bar offers first.
  async function play(mode) {
    await finishing;
    header = mode === MODE.NEW_GAME;
    answered = mode === MODE.GO_ON;
    const ended = await page.run(mode);
    if (ended === null) {
      return;  // the page has said why
    }
    if (ended === ENDED.BY_ITSELF || isEnd(record)) {
      finishing = keepFinished().catch(() => {});
      offer('The game has ended. Press Enter or', 'Play again', () => play(MODE.NEW_GAME));
    } else if (answered) {
      offer('The game has stopped, and is kept. Press Enter to go on with it, or',
            'New game', newGame, () => window.location.reload());
    } else {
      offer('The game has ended. Press Enter or', 'Play again', () => play(MODE.NEW_GAME));
    }
  }

  // A choice in the bar, and what Enter does meanwhile.
  function offer(text, button, action, enter = action) {
    onEnter = enter;
    page.say(text, button, action);
  }

  // Comes back to the kept game, or starts a new one. A game that runs
  // elsewhere (a room of a game server) is kept there.
  async function begin({ keeps }) {
    if (!keeps) {
      play(MODE.NEW_GAME);
      return;
    }
    try {
      db = await openDatabase();
    } catch (error) {
      page.say(`This browser keeps no game here (${error}): a reload ends the game.`);
      play(MODE.NEW_GAME);
      return;
    }
    await holdTheGame(() => page.say(
        'This game is open in another tab of this browser: play it there, or close that tab.'));
    page.say('');
    let notice = await goOnWithOpened();
    if (notice === null) {
      return;  // played back
    }
    const stored = await read(db, 'game');
    let game = newerOf(stored);
    if (typeof game === 'string' && game.lastIndexOf('\n') > 0 && !game.endsWith('\n')) {
      // A line torn as it was written (in a file opened here): nobody was
      // told it was kept, so it goes, as at the terminal and in the rooms.
      game = game.slice(0, game.lastIndexOf('\n') + 1);
      notice = `${notice ? `${notice} ` : ''}The kept game's last line was cut short as it was ` +
          'written, and is dropped.';
    }
    if (game !== stored) {
      await change(db, (store) => store.put(game, 'game'));
    }
    if (game === undefined) {
      page.say(notice);
      play(MODE.NEW_GAME);
      return;
    }
    const found = check(game);
    if (found === FOUND.BAD) {
      record = game;  // to download as it is
      offer(`${notice ? `${notice} ` : ''}The kept game cannot go on: ${told.text}. ` +
            'It is kept as it was.', 'New game', newGame, () => {});
      return;
    }
    if (found === FOUND.HAS_ENDED) {
      record = game;
      await keepFinished();
      page.say(notice);
      play(MODE.NEW_GAME);
      return;
    }
    record = game;
    standing = [`${notice ? `${notice} ` : ''}${goesOnText(told.text)}`, 'New game', newGame];
    page.say(...standing);
    play(MODE.GO_ON);
  }

  // A second instance of the game's module reads the kept records for the
  // list: the one that plays may be in the middle of a wait, and must not
  // be called into then.
  let checking = null;
  function checker() {
    if (!checking) {
      const seen = { bytes: new Uint8Array(0), told: '', about: null };
      const bridge = {
        bytes: () => seen.bytes,
        keep() {},
        told(line, what) {
          seen.told = what;
        },
        noted() {},
        about(names, turn, move, moves) {
          seen.about = { names: names.split('\n').slice(0, -1), turn, move, moves };
        },
      };
      checking = page.module({ record: bridge }).then((instance) => (kept) => {
        seen.bytes = encoder.encode(kept);
        seen.told = '';
        seen.about = { names: [], turn: 0, move: -1, moves: 0 };
        const found = instance.ccall('web_check_record', 'number', [], []);
        return { found, told: seen.told, about: seen.about };
      });
    }
    return checking;
  }

  // The games this browser keeps, for "My games": the one in play, those
  // put aside (newest first), the last finished ones, each described by a
  // replay of its record.
  async function list() {
    if (!db) {
      return [];
    }
    const keys = await request(db.transaction(STORE).objectStore(STORE).getAllKeys());
    const wanted = (key) => key === 'game' || /^(aside|last)-/.test(key);
    const order = (key) => (key === 'game' ? 0 : key.startsWith('aside-') ? 1 : 2);
    const sorted = keys.filter(wanted).sort((a, b) => order(a) - order(b) ||
        (order(a) === 1 ? b.localeCompare(a) : a.localeCompare(b)));
    const games = [];
    for (const key of sorted) {
      const kept = key === 'game' && record ? record : await read(db, key);
      if (typeof kept !== 'string') {
        continue;
      }
      const { found, told: why, about } = (await checker())(kept);
      games.push({
        key,
        kind: key === 'game' ? 'playing' : key.startsWith('aside-') ? 'aside' : 'finished',
        time: key.startsWith('aside-') ? key.slice('aside-'.length) : '',
        ended: found === FOUND.HAS_ENDED,
        bad: found === FOUND.BAD ? why : '',
        ...about,
      });
    }
    return games;
  }

  // A game put aside goes on in place of the one in play, which is put
  // aside; a finished one is played back.
  async function reopen(key) {
    await written();
    const kept = await read(db, key);
    if (typeof kept !== 'string') {
      return;
    }
    if (key.startsWith('last-')) {
      await change(db, (store) => store.put({ name: 'The finished game', content: encoder.encode(kept) },
                                            'opened'));
    } else {
      const game = await read(db, 'game');
      const aside = await asideName();
      mirror(null);
      await change(db, (store) => {
        store.delete(key);
        if (game !== undefined) {
          store.put(game, aside);
        }
        store.put(kept, 'game');
      });
    }
    window.location.reload();
  }

  async function forget(key) {
    if (key !== 'game') {
      await change(db, (store) => store.delete(key));
    }
  }

  async function download() {
    let kept = record;
    if (!kept && db) {
      kept = (await read(db, 'last-1')) ?? '';
    }
    if (!kept) {
      page.say('No game is kept yet: its record starts with the first answer.');
      return;
    }
    saveRecord(kept, 'novaroute');
  }

  return {
    begin,
    download,
    // the game's record as kept so far
    record: () => record,
    replayEnded: () => replayEnded(),
    putAside,
    newGame: () => newGame(),
    games: { list, reopen, forget },
    opened: (file) => opened(file).catch((error) => page.say(`${file.name} cannot be read: ${error}.`)),
    // what the bar says while nothing more pressing is to be said
    standing: () => (failure ? [failure] : standing.length ? standing : ['']),
    // Enter while no game runs
    enter() {
      const action = onEnter;
      onEnter = null;
      action?.();
    },
    // the program's side (page_bridge.js)
    bridge: {
      bytes: () => bytes,
      keep(lines) {
        if (header) {
          // a game left before its first answer leaves no record
          header = false;
          record = lines;
          return;
        }
        record += lines;
        answered = true;
        if (standing.length) {
          standing = [];
          page.say('');
        }
        write();
      },
      told(line, what) {
        told = { line, text: what };
      },
      noted(what) {
        noted = what;
      },
      about() {},  // for the list, which has a module of its own
    },
  };
}
