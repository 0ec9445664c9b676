'use strict';
// "Play with friends" on the server's page: makes a room, puts the local
// game aside and goes into seat 1, whose page then shows the other seats'
// codes and links to send; "Join a room" takes a code a friend was given.
(function () {
  if (typeof window.createNovaroute === 'undefined') {
    // The web edition is not built here: the page offers only the rooms.
    window.createNovaroute = function () {
      return new Promise(function () {});
    };
  }
  var ROOM = /^\/room\/([0-9a-f]+)\/(?:seat\/[1-4]|watch)$/
      .exec(window.location.pathname);
  // The room's answer, kept in this tab for the host's seat page.
  var INVITE = 'novaroute-invite-';

  function element(tag, text, parent) {
    var made = document.createElement(tag);
    if (text) {
      made.textContent = text;
    }
    if (parent) {
      parent.appendChild(made);
    }
    return made;
  }

  function choice(label, values, chosen, parent) {
    var wrap = element('label', label + ' ', parent);
    var select = element('select', '', wrap);
    values.forEach(function (value) {
      var option = element('option', String(value), select);
      option.value = String(value);
      option.selected = value === chosen;
    });
    return select;
  }

  // A JSON answer of the server's, or its error as an Error.
  function answer(response) {
    return response.json().catch(function () {
      return {};
    }).then(function (body) {
      if (!response.ok) {
        var error = new Error(body.error || response.statusText);
        error.retry = Number(response.headers.get('Retry-After')) || 0;
        throw error;
      }
      return body;
    });
  }

  function build() {
    var bar = document.getElementById('bar') || document.body;
    var invite = ROOM && sessionStorage.getItem(INVITE + ROOM[1]);
    var button = element('button', invite ? 'Invite friends' : 'Play with friends',
                         bar);
    button.id = 'friends';
    button.type = 'button';
    var panel = element('div', '', document.body);
    panel.id = 'friends-panel';
    panel.hidden = true;
    panel.style.cssText = 'position: fixed; right: 0.5em; ' +
        'z-index: 2; max-width: min(40em, calc(100vw - 1em)); ' +
        'box-sizing: border-box; padding: 0.8em; ' +
        'font: 15px/1.5 system-ui, sans-serif; color: #fff; ' +
        'background: rgba(0, 0, 85, 0.96);';
    // Below the bar, however many lines a phone's width wraps it to.
    function place() {
      panel.style.top = (bar === document.body ? 4
                         : bar.getBoundingClientRect().bottom + 4) + 'px';
    }
    place();
    if (window.ResizeObserver && bar !== document.body) {
      new ResizeObserver(place).observe(bar);
    }
    button.addEventListener('click', function () {
      panel.hidden = !panel.hidden;
      place();
    });

    var links = element('div', '', panel);
    links.id = 'friends-links';
    if (invite) {
      show(JSON.parse(invite));
    }
    if (!ROOM) {
      var make = element('div', '', panel);
      var players = choice('Players', [2, 3, 4], 2, make);
      var computers = choice(' of them computers', [0, 1, 2, 3], 0, make);
      var level = choice(' playing', ['easy', 'normal', 'hard'], 'normal', make);
      level.name = 'level';
      level.disabled = true;
      computers.addEventListener('change', function () {
        level.disabled = computers.value === '0';
      });
      var go = element('button', 'Make a room', make);
      go.type = 'button';
      go.style.marginLeft = '0.6em';
      panel.insertBefore(make, links);
      go.addEventListener('click', function () {
        links.textContent = 'Making a room…';
        var asked = { players: Number(players.value),
                      computers: Number(computers.value) };
        if (asked.computers > 0) {
          asked.level = level.value;
        }
        fetch('/rooms', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json' },
          body: JSON.stringify(asked)
        }).then(answer).then(enter, function (error) {
          links.textContent = 'No room: ' + error.message + '.';
        });
      });
    }

    // Join a room by a friend's code.
    var join = element('form', '', panel);
    join.id = 'join-form';
    join.style.marginTop = '0.6em';
    var label = element('label', 'Join a room with its code ', join);
    var code = element('input', '', label);
    code.name = 'code';
    code.autocomplete = 'off';
    code.spellcheck = false;
    code.size = 14;
    code.maxLength = 24;
    code.style.textTransform = 'uppercase';
    var send = element('button', 'Join', join);
    send.type = 'submit';
    send.style.marginLeft = '0.6em';
    var said = element('div', '', join);
    said.id = 'join-said';
    said.setAttribute('role', 'status');
    join.addEventListener('submit', function (event) {
      event.preventDefault();
      said.textContent = 'Looking for the room…';
      fetch('/join', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ code: code.value })
      }).then(answer).then(function (found) {
        return putAside().then(function () {
          window.location.assign(found.link);
        });
      }, function (error) {
        said.textContent = error.retry
          ? 'Too many wrong codes from here: try again in ' + error.retry + ' s.'
          : /no room/.test(error.message)
            ? 'No room has this code: check it with the friend who sent it.'
            : 'The room was not found: ' + error.message + '.';
      });
    });
    // The keys typed here are the form's, not the game's.
    code.addEventListener('keydown', function (event) {
      event.stopPropagation();
    });

    // The local game goes with the other games put aside.
    function putAside() {
      var page = window.novaroute && window.novaroute.page;
      return page && page.putAside ? page.putAside() : Promise.resolve();
    }

    // The host goes straight into seat 1, whose page shows the invitation.
    function enter(room) {
      sessionStorage.setItem(INVITE + room.room, JSON.stringify(room));
      links.textContent = 'Going into seat 1…';
      putAside().then(function () {
        window.location.assign(room.seats[0]);
      });
    }

    function show(room) {
      links.textContent = '';
      element('p', 'Send each friend their seat’s code (they type it in ' +
              '“Join a room” on this server’s page, or give it to ' +
              'novaroute --join CODE@' + window.location.host + ') or ' +
              'its link. You are seat 1, the host: F1 and ANOTHER GAME ' +
              'are yours.', links);
      room.seats.forEach(function (url, k) {
        if (k > 0) {
          row('Seat ' + (k + 1), room.codes[k], url);
        }
      });
      row('To watch', '', room.watch);
      row('Your own seat, seat 1', room.codes[0], room.seats[0]);
    }

    function row(label, seatCode, url) {
      var line = element('div', '', links);
      line.className = 'room-seat';
      element('div', label, line);
      if (seatCode) {
        var shown = element('code', seatCode, line);
        shown.className = 'room-code';
        shown.style.cssText = 'font-size: 1.2em; letter-spacing: 0.1em;';
      }
      var anchor = element('a', url, line);
      anchor.href = url;
      anchor.target = '_blank';
      anchor.className = 'room-link';
      anchor.style.cssText = 'display: block; color: #aaf; word-break: break-all;';
      var copy = element('button', 'Copy', line);
      copy.type = 'button';
      copy.addEventListener('click', function () {
        navigator.clipboard.writeText(seatCode ? seatCode + '  ' + url : url)
          .then(function () {
            copy.textContent = 'Copied';
          });
      });
    }
  }

  if (document.body) {
    build();
  } else {
    document.addEventListener('DOMContentLoaded', build);
  }
})();
