// At a seat of a room, the tab's title and icon say when it is this seat's
// turn; a player who has allowed it is also told by a notification, with a
// short sound, while the page is hidden. The room's state comes from
// remote.js as 'novaroute-room' events; a watcher is never told.
import { chime, wakeAudio } from './audio.js';

const TITLE = 'NOVAROUTE';
const TURN_TITLE = `Your turn · ${TITLE}`;
// The game's icon with a red corner: seen in a row of tabs.
const TURN_ICON = `data:image/svg+xml,${encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">' +
  '<rect width="16" height="16" fill="#0000aa"/>' +
  '<g fill="#ffff55"><rect x="6" y="5" width="4" height="6"/>' +
  '<rect x="5" y="6" width="6" height="4"/></g>' +
  '<circle cx="12" cy="4" r="4" fill="#ff5555"/></svg>')}`;

function notifications() {
  return typeof Notification === 'function' ? Notification : null;
}

export function startTurnNotice(bar) {
  const icon = document.querySelector('link[rel~="icon"]');
  const plainIcon = icon?.getAttribute('href') ?? '';
  let mine = false;
  let shown = null;  // the notification of this turn
  let ask = null;

  // Asked only from a click: a browser refuses, or remembers as a
  // nuisance, a request made at load.
  function offerToAsk() {
    const Notify = notifications();
    if (ask || !Notify || Notify.permission !== 'default' || !bar) {
      return;
    }
    ask = document.createElement('button');
    ask.type = 'button';
    ask.id = 'notify-button';
    ask.textContent = 'Notify me';
    ask.title = 'Tell me by a notification when it is my turn';
    ask.addEventListener('click', () => {
      wakeAudio();
      Notify.requestPermission().then(() => {
        if (Notify.permission !== 'default') {
          ask.remove();
        }
      });
    });
    bar.insertBefore(ask, document.getElementById('help-button'));
  }

  function quiet() {
    shown?.close();
    shown = null;
  }

  function tell(room) {
    const Notify = notifications();
    if (!document.hidden || !Notify || Notify.permission !== 'granted') {
      return;
    }
    shown = new Notify(TURN_TITLE, {
      body: `Seat ${room.seat} of ${room.players}: the game waits for you.`,
      tag: 'novaroute-turn',
      icon: plainIcon,
    });
    shown.onclick = () => {
      window.focus();
      quiet();
    };
    chime();
  }

  document.addEventListener('visibilitychange', () => {
    if (!document.hidden) {
      quiet();
    }
  });

  window.addEventListener('novaroute-room', (event) => {
    const room = event.detail;
    if (!room.seat) {
      return;
    }
    offerToAsk();
    // nobody's turn (a pause, the disk) leaves the turn where it was
    if (room.turn === 0 && !room.ended) {
      return;
    }
    // a computer that plays the seat until its person is back types it
    const now = !room.ended && room.turn === room.seat &&
        !(room.computers & (1 << (room.seat - 1)));
    if (now === mine) {
      return;
    }
    mine = now;
    document.title = mine ? TURN_TITLE : TITLE;
    if (icon) {
      icon.setAttribute('href', mine ? TURN_ICON : plainIcon);
    }
    if (mine) {
      tell(room);
    } else {
      quiet();
    }
  });
}
