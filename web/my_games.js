// "My games": what this browser keeps, to find again without a link. The
// game in play, the games put aside and the last finished ones (kept by
// record_store.js), and every room this browser has been in, its seat or
// watch link kept in local storage as the room last told it: the players'
// names, the move of the game's length and whose turn it is.
const ROOMS = 'novaroute-rooms';
const MAX_ROOMS = 30;  // the oldest beyond it is forgotten

function readRooms() {
  try {
    const rooms = JSON.parse(localStorage.getItem(ROOMS) ?? '[]');
    return Array.isArray(rooms) ? rooms.filter((room) => typeof room?.link === 'string') : [];
  } catch {
    return [];
  }
}

function writeRooms(rooms) {
  try {
    localStorage.setItem(ROOMS, JSON.stringify(rooms.slice(0, MAX_ROOMS)));
  } catch {
    // a browser that keeps nothing: the list is for this visit only
  }
}

// A seat's page and its link with a token are one place; a link of the
// same seat with another token takes its place.
function placeOf(link) {
  const url = new URL(link, window.location.href);
  return url.origin + url.pathname;
}

// The room as its page was last told, kept first in the list.
function keepRoom(room) {
  const place = placeOf(room.link);
  const rooms = readRooms();
  const before = rooms.find((kept) => placeOf(kept.link) === place);
  const kept = {
    link: room.link, seat: room.seat, players: room.players, turn: room.turn,
    ended: room.ended, computers: room.computers,
    names: room.names?.length ? room.names : before?.names ?? [],
    move: room.move >= 0 ? room.move : before?.move ?? -1,
    moves: room.moves || before?.moves || 0,
    seen: Date.now(),
  };
  const unchanged = before && rooms[0] === before &&
      JSON.stringify({ ...before, seen: 0 }) === JSON.stringify({ ...kept, seen: 0 });
  if (!unchanged) {
    writeRooms([kept, ...rooms.filter((other) => other !== before)]);
  }
}

function forgetRoom(link) {
  const place = placeOf(link);
  writeRooms(readRooms().filter((room) => placeOf(room.link) !== place));
}

// "ANN, BOB · move 3 of 48 · BOB's turn", from what is known.
export function describeGame({ names = [], move = -1, moves = 0, turn = 0, ended = false,
                               players = 0 }) {
  const parts = [];
  const named = names.filter((name) => name !== '');
  if (named.length) {
    parts.push(named.join(', '));
  } else if (players) {
    parts.push(`${players} players`);
  }
  if (ended) {
    parts.push('finished');
  } else if (move >= 0 && moves > 0) {
    parts.push(`move ${move} of ${moves}`);
  } else {
    parts.push('setting up');
  }
  if (!ended && turn > 0) {
    parts.push(`${names[turn - 1] || `player ${turn}`}’s turn`);
  }
  return parts.join(' · ');
}

function element(tag, text, parent, className) {
  const made = document.createElement(tag);
  if (text) {
    made.textContent = text;
  }
  if (className) {
    made.className = className;
  }
  parent?.append(made);
  return made;
}

function when(time) {
  const date = new Date(time);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString([], {
    month: 'short', day: 'numeric', hour: '2-digit', minute: '2-digit',
  });
}

// `bar` gets the button; `games()` is the keeper's side (record_store.js),
// or null on a page that keeps no game of its own.
export function startMyGames({ bar, games = () => null }) {
  window.addEventListener('novaroute-room', (event) => keepRoom(event.detail));

  const dialog = element('dialog', '', document.body);
  dialog.id = 'my-games';
  dialog.setAttribute('aria-labelledby', 'my-games-title');
  const button = element('button', 'My games');
  button.type = 'button';
  button.id = 'my-games-button';
  button.setAttribute('aria-haspopup', 'dialog');
  button.setAttribute('aria-controls', 'my-games');
  bar?.insertBefore(button, document.getElementById('help-button'));

  function row(list, text, detail, actions) {
    const item = element('li', '', list);
    element('span', text, item, 'game');
    if (detail) {
      element('span', detail, item, 'detail');
    }
    for (const [label, action] of actions) {
      const press = element('button', label, item);
      press.type = 'button';
      press.addEventListener('click', action);
    }
    return item;
  }

  async function fill() {
    try {
      await fillLists();
    } finally {
      const close = element('form', '', dialog);
      close.method = 'dialog';
      element('button', 'Close', close).type = 'submit';
    }
  }

  async function fillLists() {
    dialog.textContent = '';
    element('h2', 'My games', dialog).id = 'my-games-title';
    const here = new URL(window.location.href);
    const rooms = readRooms();
    element('h3', 'Rooms', dialog);
    const roomList = element('ul', '', dialog);
    roomList.dataset.list = 'rooms';
    if (!rooms.length) {
      element('li', 'No room yet: "Play with friends" makes one, a link joins one.', roomList);
    }
    for (const room of rooms) {
      const where = room.seat ? `seat ${room.seat} of ${room.players}` : 'watching';
      const host = new URL(room.link, here).host;
      const item = row(roomList, describeGame(room),
                       `${where} at ${host}, last seen ${when(room.seen)}`, [
        ['Reopen', () => {
          window.location.href = room.link;
        }],
        ['Forget', () => {
          forgetRoom(room.link);
          fill().then(() => dialog.querySelector('button')?.focus());
        }],
      ]);
      item.dataset.link = room.link;
      if (placeOf(room.link) === placeOf(here.href)) {
        item.dataset.current = 'yes';
      }
    }
    const kept = await games()?.list();
    if (!kept) {
      return;
    }
    element('h3', 'Games in this browser', dialog);
    const gameList = element('ul', '', dialog);
    gameList.dataset.list = 'games';
    if (!kept.length) {
      element('li', 'No game is kept yet: its record starts with the first answer.', gameList);
    }
    for (const game of kept) {
      const about = describeGame(game);
      if (game.kind === 'playing') {
        row(gameList, about, 'in play here', [['Back to it', () => dialog.close()]]);
      } else if (game.kind === 'aside') {
        row(gameList, about, `put aside ${when(game.time)}`, [
          ['Reopen', () => games().reopen(game.key)],
          ['Forget', () => games().forget(game.key).then(fill)],
        ]);
      } else {
        row(gameList, about, game.bad ? `cannot go on: ${game.bad}` : 'finished', [
          ['Play back', () => games().reopen(game.key)],
          ['Forget', () => games().forget(game.key).then(fill)],
        ]);
      }
    }
  }

  button.addEventListener('click', () => {
    fill();
    dialog.showModal();
  });
  return dialog;
}
