'use strict';
// A seat or a watcher of a room on the server: the game runs there, and
// this stands in for the game's module. The page draws the frames the
// server sends and hands over the keys it takes; a lost link comes back by
// itself and gets the whole screen again.
// eslint-disable-next-line no-unused-vars
function createNovaroute(options) {
  var page = options.page;
  // Both from the server, before this script.
  var tables = NOVAROUTE_TABLES;
  var protocol = NOVAROUTE_PROTOCOL;
  var TAG = protocol.tags;
  var match = new RegExp('^/room/([0-9a-f]{' + protocol.roomIdChars +
                         '})/(?:seat/([1-4])|watch)$')
      .exec(window.location.pathname);
  var seat = match && match[2] ? Number(match[2]) : 0;
  var token = seat ? window.location.hash.slice(1) : '';
  var socket = null;
  var backoff = 250;
  var status = null;
  var move = null;  // the move and the game's length, from the first move
  var notice = '';
  var noticeTimer = 0;
  var serverNotice = '';  // the room's own line, until the server clears it
  var connected = false;
  var answers = 0;       // the answers the room has taken, as it last said
  var held = [];         // keys typed while the link was down
  var heldLines = [];    // chat said meanwhile, as the messages to send
  var fresh = false;     // the link is new: the room's chat comes whole
  var names = [];        // the players', once the game has them
  var trouble = '';      // why the link is down, and when the next try is
  var gaveUp = false;    // a retry cannot help: the page has said why
  var turnNote = false;  // the note says it is not this seat's turn

  // The room's state in the page's bar, outside the screen.
  var bar = document.createElement('span');
  bar.id = 'room';
  bar.setAttribute('role', 'status');
  bar.setAttribute('aria-live', 'polite');
  bar.style.cssText = 'flex: 1 1 auto; color: #fff; ' +
      'font: 15px/1.4 system-ui, sans-serif;';
  var holder = document.getElementById('bar');
  if (holder) {
    holder.insertBefore(bar, holder.firstChild);
  } else {
    document.body.appendChild(bar);
  }

  // The page at the top of the site, where the rooms' pages hang: an app
  // installed from a room opens there, at its list of games and rooms.
  var top = new URL(window.location.pathname.replace(
      /room\/[0-9a-f]+\/(?:seat\/[1-4]|watch)$/, ''), window.location.href);
  var manifest = document.querySelector('link[rel="manifest"]');
  if (manifest) {
    manifest.href = new URL('manifest.webmanifest', top).href;
  }

  function seatName(n) {
    return names[n - 1] || 'seat ' + n;
  }

  // The host's control beside each seat that has been away a while: a
  // computer at a level plays it until its person opens their link again.
  // A line of its own below the bar, shown only while it offers a seat.
  var give = document.createElement('div');
  give.id = 'give';
  give.setAttribute('role', 'group');
  give.setAttribute('aria-label', 'Seats that have been away');
  give.hidden = true;
  give.style.cssText = 'flex: none; padding: 2px 8px; color: #fff; ' +
      'font: 15px/1.4 system-ui, sans-serif;';
  (holder || bar).after(give);
  var awaySince = [];  // when this page saw each seat go away
  var giveTimer = 0;
  var givers = {};

  function giver(s) {
    if (!givers[s]) {
      var wrap = document.createElement('span');
      var label = document.createElement('span');
      var level = document.createElement('select');
      level.name = 'give-level-' + s;
      level.setAttribute('aria-label', 'The level of the computer for seat ' + s);
      ['easy', 'normal', 'hard'].forEach(function (name, n) {
        var option = document.createElement('option');
        option.value = String(n);
        option.textContent = name;
        option.selected = name === 'normal';
        level.appendChild(option);
      });
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Give to a computer';
      button.dataset.giveSeat = String(s);
      button.addEventListener('click', function () {
        if (!send(new Uint8Array([TAG.give, s, Number(level.value)]))) {
          say('Not connected: the seat was not given');
        }
      });
      wrap.style.cssText = 'margin-right: 1em; white-space: nowrap;';
      wrap.append(label, ' ', level, ' ', button);
      givers[s] = { wrap: wrap, label: label, level: level };
      give.appendChild(wrap);
    }
    return givers[s];
  }

  function showGive() {
    clearTimeout(giveTimer);
    var wait = Infinity;
    for (var s = 2; s <= 4; ++s) {
      var bit = 1 << (s - 1);
      var away = status && !status.ended && s <= status.players &&
                 (status.away & bit) && !(status.computers & bit);
      if (!away) {
        awaySince[s] = 0;
      } else if (!awaySince[s]) {
        awaySince[s] = Date.now();
      }
      var left = away ? awaySince[s] + 1000 * protocol.awaySeconds - Date.now()
                      : Infinity;
      var shown = seat === 1 && connected && away && left <= 0;
      if (shown) {
        var control = giver(s);
        control.label.textContent = seatName(s) + ' has been away:';
        control.wrap.hidden = false;
      } else if (givers[s]) {
        givers[s].wrap.hidden = true;
      }
      if (left > 0) {
        wait = Math.min(wait, left);
      }
    }
    give.hidden = !Object.keys(givers).some(function (s) {
      return !givers[s].wrap.hidden;
    });
    if (wait < Infinity) {
      giveTimer = setTimeout(showGive, wait + 50);
    }
  }

  // The room's chat, for chat.js.
  function tellChat(detail) {
    detail.seat = seat;
    window.dispatchEvent(new CustomEvent('novaroute-chat', { detail: detail }));
  }

  function text(bytes) {
    return new TextDecoder().decode(bytes);
  }

  function chatLine(view) {
    var from = view.getUint8(1);
    var size = view.getUint8(2);
    var bytes = new Uint8Array(view.buffer, 3);
    return { who: from === protocol.serverSpeaker ? ''
                                                  : text(bytes.subarray(0, size)),
             text: text(bytes.subarray(size)) };
  }

  window.addEventListener('novaroute-say', function (event) {
    // whole characters, no more than the server keeps of a line
    var bytes = new TextEncoder().encode(
        Array.from(event.detail.text).slice(0, protocol.chatChars).join(''));
    var message = new Uint8Array(1 + bytes.length);
    message[0] = TAG.say;
    message.set(bytes, 1);
    // after those held, if any: the lines go in the order they were said
    if (!heldLines.length && send(message)) {
      return;
    }
    if (gaveUp) {
      say('Not connected: that line was not sent');
    } else if (heldLines.length < protocol.chatBurst) {
      heldLines.push(message);
      showBar();
    } else {
      say('Not connected, and ' + heldLines.length + ' lines held already: ' +
          'that line was not kept');
    }
  });
  window.addEventListener('novaroute-chat-switch', function (event) {
    send(new Uint8Array([TAG.chatSwitch, event.detail.on ? 1 : 0]));
  });

  function showBar() {
    var parts = [];
    if (!connected) {
      parts.push(trouble || 'Connecting to the room…');
      if (held.length) {
        parts.push(held.length + (held.length > 1 ? ' keys' : ' key') +
                   ' typed meanwhile, sent when the link is back');
      }
      if (heldLines.length) {
        parts.push(heldLines.length + (heldLines.length > 1 ? ' lines' : ' line') +
                   ' of chat said meanwhile, sent when the link is back');
      }
    } else if (status) {
      // a computer the host gave this seat to, until its next prompt
      var lent = seat && (status.computers & (1 << (seat - 1)));
      parts.push(seat ? 'You are ' + (names[seat - 1] ? names[seat - 1] + ', ' : '') +
                        'seat ' + seat + ' of ' + status.players
                      : 'Watching');
      if (status.ended) {
        parts.push('the game has ended');
      } else if (status.turn === seat && seat && !lent) {
        parts.push('your turn');
      } else if (status.turn) {
        var computer = status.computers & (1 << (status.turn - 1));
        parts.push(seatName(status.turn) + (computer ? ' (computer)' : '') +
                   '’s turn');
      }
      var away = [];
      var given = [];
      for (var s = 1; s <= status.players; ++s) {
        if (status.away & (1 << (s - 1))) {
          away.push(s);
          // a person's seat that a computer plays until they are back
          if (status.computers & (1 << (s - 1))) {
            given.push(seatName(s));
          }
        }
      }
      if (away.length) {
        parts.push((away.length > 1 ? 'seats ' : 'seat ') + away.join(', ') +
                   ' away');
      }
      given.forEach(function (name) {
        parts.push('a computer plays ' + name + ' until they are back');
      });
      if (lent && !status.ended) {
        parts.push('a computer answers for you until your next prompt');
      }
    }
    if (serverNotice) {
      parts.push(serverNotice);
    }
    if (notice) {
      parts.push(notice);
    }
    bar.textContent = parts.join(' · ');
    showGive();
    bar.dataset.connected = connected ? 'yes' : 'no';
    bar.dataset.turn = status ? status.turn : 0;
    bar.dataset.away = status ? status.away : 0;
  }

  function say(text, aboutTurn) {
    notice = text;
    turnNote = !!aboutTurn;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () {
      notice = '';
      showBar();
    }, 3000);
    showBar();
  }

  // For the page's own modules: the turn's notice, the kept rooms.
  function announce() {
    if (!status) {
      return;
    }
    window.dispatchEvent(new CustomEvent('novaroute-room', {
      detail: { seat: seat, players: status.players, turn: status.turn,
                away: status.away, computers: status.computers,
                ended: status.ended, link: window.location.href,
                names: names, move: move ? move.move : -1,
                moves: move ? move.moves : 0 }
    }));
  }

  function frame(view) {
    var count = view.getUint32(8, true);
    var cells = new Array(count);
    for (var k = 0; k < count; ++k) {
      cells[k] = view.getUint32(12 + 4 * k, true);
    }
    page.present(cells, view.getUint8(1), view.getUint8(2), view.getUint8(3),
                 view.getUint8(4) !== 0, view.getUint8(5), view.getUint8(6),
                 view.getUint8(7));
  }

  // Keys typed while the link was down, stamped with the answer they
  // were typed at: the room takes them only if it still waits there.
  function sendHeld() {
    for (var k = 0; k < held.length; k += 64) {
      var part = held.slice(k, k + 64);
      var bytes = new Uint8Array(5 + 2 * part.length);
      bytes[0] = TAG.lateKeys;
      new DataView(bytes.buffer).setUint32(1, answers, true);
      part.forEach(function (code, n) {
        bytes[5 + 2 * n] = code & 255;
        bytes[6 + 2 * n] = code >> 8;
      });
      socket.send(bytes);
    }
    held = [];
  }

  // Once the room has let the link in (its status comes last): the chat
  // said while the link was down, which the room takes or says why not.
  function sendHeldLines() {
    heldLines.forEach(function (message) {
      socket.send(message);
    });
    heldLines = [];
  }

  // A link that closed before the room let it in: the page asks the
  // server over plain HTTP what a WebSocket cannot tell.
  function probe() {
    return fetch(window.location.pathname, { method: 'HEAD', cache: 'no-store' })
      .then(function (response) {
        return response.status;
      }, function () {
        return 0;
      });
  }

  function send(bytes) {
    if (socket && socket.readyState === WebSocket.OPEN) {
      socket.send(bytes);
      return true;
    }
    return false;
  }

  function connect(finished) {
    var scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
    socket = new WebSocket(scheme + '//' + window.location.host +
                           window.location.pathname);
    socket.binaryType = 'arraybuffer';
    var fatal = null;
    var opened = false;
    socket.onopen = function () {
      opened = true;
      fresh = true;
      var hello = new Uint8Array(1 + token.length);
      hello[0] = TAG.hello;
      for (var k = 0; k < token.length; ++k) {
        hello[1 + k] = token.charCodeAt(k);
      }
      socket.send(hello);
      sendHeld();
    };
    socket.onmessage = function (event) {
      var view = new DataView(event.data);
      if (view.byteLength === 0) {
        return;
      }
      var tag = view.getUint8(0);
      if (tag !== TAG.error) {
        trouble = '';
      }
      if (tag === TAG.frame) {
        connected = true;
        backoff = 250;
        frame(view);
      } else if (tag === TAG.status) {
        connected = true;
        backoff = 250;
        status = { players: view.getUint8(2), turn: view.getUint8(3),
                   away: view.getUint8(4), computers: view.getUint8(5),
                   ended: view.getUint8(6) !== 0 };
        sendHeldLines();
        if (turnNote && seat && status.turn === seat) {
          notice = '';  // the turn it waited for has come
          turnNote = false;
        }
        showBar();
        announce();
        if (status.ended) {
          finished.resolve();
        }
      } else if (tag === TAG.move && view.byteLength === 5) {
        move = { move: view.getUint16(1, true), moves: view.getUint16(3, true) };
        announce();
      } else if (tag === TAG.refused) {
        say('Not your turn: it is ' + seatName(view.getUint8(1)) + '’s', true);
      } else if (tag === TAG.answers) {
        answers = view.getUint32(1, true);
      } else if (tag === TAG.lateRefused) {
        var lost = view.getUint16(1, true);
        page.beep();
        say((lost > 1 ? lost + ' keys' : 'A key') + ' typed while the link ' +
            'was down ' + (lost > 1 ? 'were' : 'was') + ' not taken: the game ' +
            'had gone on');
      } else if (TAG.names !== undefined && tag === TAG.names) {
        var bytes = new Uint8Array(event.data);
        var found = [];
        for (var at = 1; at < bytes.length; at += 1 + bytes[at]) {
          found.push(new TextDecoder().decode(bytes.subarray(at + 1, at + 1 + bytes[at])));
        }
        names = found;
        showBar();
        announce();
      } else if (tag === TAG.giveRefused) {
        say('The seat was not given: ' +
            new TextDecoder().decode(new Uint8Array(event.data, 1)));
      } else if (tag === TAG.beep) {
        page.beep();
      } else if (tag === TAG.story) {
        // the game's story so far, told by the server's game for the chart
        if (page.storyTold) {
          page.storyTold(new TextDecoder().decode(new Uint8Array(event.data, 1)));
        }
      } else if (tag === TAG.notice) {
        serverNotice = new TextDecoder().decode(new Uint8Array(event.data, 1));
        showBar();
      } else if (tag === TAG.chat && view.byteLength >= 3) {
        tellChat({ line: chatLine(view) });
      } else if (tag === TAG.chatOpen && view.byteLength === 2) {
        // the first on a new link comes before the chat's last lines
        tellChat({ open: view.getUint8(1) !== 0, fresh: fresh });
        fresh = false;
      } else if (tag === TAG.error) {
        fatal = new TextDecoder().decode(new Uint8Array(event.data, 1));
      }
    };
    socket.onclose = function () {
      connected = false;
      socket = null;
      if (fatal && !/try again|try later/.test(fatal)) {
        giveUp('The server refused this link: ' + fatal + '.', fatal, finished);
        return;
      }
      if (status && status.ended) {
        return;
      }
      var wait = backoff * (0.75 + Math.random() / 2);
      backoff = Math.min(backoff * 2, 8000);
      var next = 'next try in ' + Math.max(1, Math.round(wait / 1000)) + ' s';
      var retry = function () {
        setTimeout(function () {
          connect(finished);
        }, wait);
      };
      if (fatal) {
        trouble = fatal[0].toUpperCase() + fatal.slice(1) + ': ' + next + '.';
        showBar();
        retry();
        return;
      }
      if (opened) {
        trouble = 'The link to the room was lost: ' + next + '.';
        showBar();
        retry();
        return;
      }
      probe().then(function (answer) {
        if (answer === 404) {
          giveUp('This server has no such room or seat: check the link you ' +
                 'were given.', 'no such room', finished);
          return;
        }
        trouble = answer === 503 ? 'The server is full: ' + next + '.'
          : answer === 0 ? 'The server cannot be reached: ' + next + '.'
          : 'The server did not take the link: ' + next + '.';
        showBar();
        retry();
      });
    };
  }

  // Says why no more tries, and stops.
  function giveUp(text, why, finished) {
    gaveUp = true;
    if (held.length) {
      text += ' The ' + held.length + ' keys typed meanwhile were not sent.';
      held = [];
      page.beep();
    }
    if (heldLines.length) {
      text += ' The chat said meanwhile was not sent.';
      heldLines = [];
    }
    bar.textContent = text;
    bar.dataset.connected = 'no';
    finished.reject(why);
  }

  function keys() {
    page.nextKey(function (code) {
      if (seat && !gaveUp) {
        if (held.length || !send(new Uint8Array([TAG.keys, code & 255, code >> 8]))) {
          if (held.length < 256) {
            held.push(code);
            showBar();
          } else {
            page.beep();
            say('Not connected, and too many keys held: that key was not kept');
          }
        }
      } else if (seat) {
        page.beep();
      }
      keys();
    });
  }

  var started = false;
  function play() {
    if (!started) {
      started = true;
      page.start(tables.glyphs, tables.palette, tables.keys, tables.other,
                 tables.typed);
      keys();
    }
    showBar();
    return new Promise(function (resolve, reject) {
      connect({ resolve: resolve, reject: reject });
    });
  }

  // The room's record so far, from the server: a seat shows its token in
  // the request's fields, never in its address.
  function download() {
    var room = match ? match[1] : '';
    fetch(window.location.pathname + '/record', {
      cache: 'no-store', headers: token ? { Authorization: 'Bearer ' + token } : {},
    }).then(function (response) {
      return response.text().then(function (body) {
        if (!response.ok) {
          say('The room’s record was not given: ' + (body.trim() || response.status));
        } else if (!body) {
          say('No answer is kept yet: the record starts with the first');
        } else {
          page.saveRecord(body, 'novaroute-room-' + room);
        }
      });
    }, function () {
      say('The room’s record was not given: the server cannot be reached');
    });
  }

  return Promise.resolve({ ccall: play, download: download });
}
