'use strict';
// "Play with friends" on the server's page: makes a room and shows its
// links, one for each person's seat and one to watch, to copy and send.
(function () {
  if (typeof window.createNovaroute === 'undefined') {
    // The web edition is not built here: the page offers only the rooms.
    window.createNovaroute = function () {
      return new Promise(function () {});
    };
  }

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

  function choice(label, low, high, chosen, parent) {
    var wrap = element('label', label + ' ', parent);
    var select = element('select', '', wrap);
    for (var n = low; n <= high; ++n) {
      var option = element('option', String(n), select);
      option.value = String(n);
      option.selected = n === chosen;
    }
    return select;
  }

  function build() {
    var button = element('button', 'Play with friends',
                         document.getElementById('bar') || document.body);
    button.id = 'friends';
    button.type = 'button';
    var panel = element('div', '', document.body);
    panel.id = 'friends-panel';
    panel.hidden = true;
    panel.style.cssText = 'position: fixed; top: 36px; right: 0.5em; ' +
        'z-index: 2; max-width: 40em; padding: 0.8em; ' +
        'font: 15px/1.5 system-ui, sans-serif; color: #fff; ' +
        'background: rgba(0, 0, 85, 0.96);';
    var players = choice('Players', 2, 4, 2, panel);
    var computers = choice(' of them computers', 0, 3, 0, panel);
    var make = element('button', 'Make a room', panel);
    make.type = 'button';
    make.style.marginLeft = '0.6em';
    var links = element('div', '', panel);
    links.id = 'friends-links';

    button.addEventListener('click', function () {
      panel.hidden = !panel.hidden;
    });
    make.addEventListener('click', function () {
      links.textContent = 'Making a room…';
      fetch('/rooms', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ players: Number(players.value),
                               computers: Number(computers.value) })
      }).then(function (response) {
        return response.json().then(function (body) {
          if (!response.ok) {
            throw new Error(body.error || response.statusText);
          }
          return body;
        });
      }).then(function (room) {
        links.textContent = '';
        room.seats.forEach(function (url, k) {
          link('Seat ' + (k + 1) + (k === 0 ? ' (the host: F1 and ANOTHER ' +
               'GAME)' : ''), url);
        });
        link('To watch', room.watch);
      }, function (error) {
        links.textContent = 'No room: ' + error.message + '.';
      });
    });

    function link(label, url) {
      var row = element('div', '', links);
      element('div', label, row);
      var anchor = element('a', url, row);
      anchor.href = url;
      anchor.target = '_blank';
      anchor.className = 'room-link';
      anchor.style.cssText = 'color: #aaf; word-break: break-all;';
      var copy = element('button', 'Copy', row);
      copy.type = 'button';
      copy.style.marginLeft = '0.6em';
      copy.addEventListener('click', function () {
        navigator.clipboard.writeText(url).then(function () {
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
