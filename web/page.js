'use strict';
// The page around the game's module: the 40 x 25 cells, the keyboard, the
// blink, the beep and what the page says around a run. The module hands
// over the glyphs, the colours and the key names at its start, so both
// front ends draw from the same tables.
(function () {
  // The colour adapter's frames are 60 a second: the cursor turns on or
  // off every 8 frames, blinking text every 16.
  var FRAME_MS = 1000 / 60;
  var CURSOR_MS = 8 * FRAME_MS;
  var TEXT_MS = 16 * FRAME_MS;
  var ROWS = 25;
  var CELL_WIDTH = 8;  // the font's pixels in a cell
  var CELL_HEIGHT = 16;
  var SCAN_LINES = 8;  // the cursor's shape counts the adapter's 8 lines

  var screenEl = document.getElementById('screen');
  var statusEl = document.getElementById('status');
  var cursorEl = document.createElement('div');
  cursorEl.id = 'cursor';

  var glyphs = [];           // code -> glyph text
  var classNames = [];       // attribute byte -> class names
  var colours = [];          // colour number -> CSS colour
  var keyCodes = new Map();  // key name -> key code
  var charCodes = new Map(); // glyph -> code page 437 code
  var otherKey = -1;
  var typedGlyphBase = -1;

  var width = 0;
  var cells = [];            // text node of each cell
  var spans = [];
  var attributes = new Uint8Array(ROWS * 80);
  var blinkingCells = 0;
  var cursor = { visible: false, row: 1, column: 1, first: 6, last: 7 };
  var blinkTimer = 0;

  var keys = [];             // typed, not yet taken
  var waiting = null;        // the program's wake-up while it waits
  var keysTaken = 0;
  var running = false;
  var game = null;
  var audio = null;

  function hex(value) {
    return (value < 16 ? '0' : '') + value.toString(16);
  }

  function start(glyphTable, palette, keyNames, other, glyphBase) {
    glyphs = [];
    charCodes = new Map();
    for (var code = 0; code < 256; ++code) {
      var glyph = String.fromCodePoint(glyphTable[code]);
      glyphs.push(glyph);
      // a blank is typed as 32, never as code 0
      if (code > 0 && !charCodes.has(glyph)) {
        charCodes.set(glyph, code);
      }
    }
    colours = [];
    var rules = [];
    for (var colour = 0; colour < 16; ++colour) {
      var css = '#' + hex(palette[colour * 3]) + hex(palette[colour * 3 + 1]) +
                hex(palette[colour * 3 + 2]);
      colours.push(css);
      rules.push('#screen .f' + colour + ' { color: ' + css + '; }');
      if (colour < 8) {
        rules.push('#screen .b' + colour + ' { background: ' + css + '; }');
      }
    }
    var style = document.getElementById('colours') ||
                document.head.appendChild(document.createElement('style'));
    style.id = 'colours';
    style.textContent = rules.join('\n');
    classNames = [];
    for (var attribute = 0; attribute < 256; ++attribute) {
      classNames.push('f' + (attribute & 15) + ' b' + ((attribute >> 4) & 7) +
                      (attribute & 0x80 ? ' k' : ''));
    }
    keyCodes = new Map();
    keyNames.split('\n').forEach(function (line) {
      var space = line.lastIndexOf(' ');
      if (space > 0) {
        keyCodes.set(line.slice(0, space), Number(line.slice(space + 1)));
      }
    });
    otherKey = other;
    typedGlyphBase = glyphBase;
  }

  function buildRows(newWidth) {
    width = newWidth;
    screenEl.textContent = '';
    cells = [];
    spans = [];
    attributes.fill(0);
    blinkingCells = 0;
    for (var row = 0; row < ROWS; ++row) {
      var rowEl = document.createElement('div');
      rowEl.className = 'row';
      for (var column = 0; column < width; ++column) {
        var span = document.createElement('span');
        var text = document.createTextNode(' ');
        span.appendChild(text);
        span.className = classNames[0];
        rowEl.appendChild(span);
        spans.push(span);
        cells.push(text);
      }
      screenEl.appendChild(rowEl);
    }
    screenEl.appendChild(cursorEl);
    fit();
  }

  function present(changed, newWidth, row, column, visible, first, last,
                   border) {
    if (newWidth !== width) {
      buildRows(newWidth);
    }
    for (var i = 0; i < changed.length; ++i) {
      var packed = changed[i];
      var index = packed >>> 16;
      var attribute = (packed >>> 8) & 255;
      var old = attributes[index];
      if (old !== attribute) {
        blinkingCells += (attribute >> 7) - (old >> 7);
        attributes[index] = attribute;
        spans[index].className = classNames[attribute];
      }
      cells[index].data = glyphs[packed & 255];
    }
    document.body.style.background = colours[border & 15];
    cursor = { visible: visible, row: row, column: column,
               first: Math.min(first, SCAN_LINES - 1),
               last: Math.min(last, SCAN_LINES - 1) };
    drawCursor();
    blink();
  }

  // The cursor in the colour of the text under it, over the scan lines of
  // its shape: two at the bottom to overwrite, the lower half to insert.
  function drawCursor() {
    if (!cursor.visible || cursor.first > cursor.last) {
      cursorEl.style.display = 'none';
      return;
    }
    var scanLine = CELL_HEIGHT / SCAN_LINES;
    var index = (cursor.row - 1) * width + (cursor.column - 1);
    cursorEl.style.display = 'block';
    cursorEl.style.left = (cursor.column - 1) * CELL_WIDTH + 'px';
    cursorEl.style.top = (cursor.row - 1) * CELL_HEIGHT +
                         cursor.first * scanLine + 'px';
    cursorEl.style.width = CELL_WIDTH + 'px';
    cursorEl.style.height = (cursor.last - cursor.first + 1) * scanLine + 'px';
    cursorEl.style.background = colours[attributes[index] & 15];
  }

  // One timer for the cursor and blinking text, running only while either
  // is on the screen: a screen without them leaves the page idle.
  function blink() {
    var needed = blinkingCells > 0 || cursor.visible;
    if (!needed) {
      if (blinkTimer) {
        clearTimeout(blinkTimer);
        blinkTimer = 0;
      }
      screenEl.classList.remove('text-off', 'cursor-off');
      return;
    }
    var now = performance.now();
    screenEl.classList.toggle('cursor-off', Math.floor(now / CURSOR_MS) % 2 === 1);
    screenEl.classList.toggle('text-off', Math.floor(now / TEXT_MS) % 2 === 1);
    if (!blinkTimer) {
      blinkTimer = setTimeout(onBlink, CURSOR_MS - now % CURSOR_MS + 1);
    }
  }

  function onBlink() {
    blinkTimer = 0;
    blink();
  }

  // Whole device pixels for each of the font's pixels where the window has
  // room, wider than high as the PC's 4:3 picture is; a smaller window
  // gets the screen shrunk to fit.
  function fit() {
    if (!width) {
      return;
    }
    var ratio = window.devicePixelRatio || 1;
    var roomX = window.innerWidth * ratio;
    var roomY = window.innerHeight * ratio;
    var naturalX = width * CELL_WIDTH;
    var naturalY = ROWS * CELL_HEIGHT;
    var stretch = (4 / 3) / (naturalX / naturalY);
    var scaleX = 0;
    var scaleY = 0;
    for (var up = Math.floor(roomY / naturalY); up >= 1; --up) {
      var across = Math.max(1, Math.round(stretch * up));
      if (across * naturalX <= roomX) {
        scaleX = across;
        scaleY = up;
        break;
      }
    }
    if (!scaleX) {
      var scale = Math.min(roomX / (naturalX * stretch), roomY / naturalY);
      scaleX = scale * stretch;
      scaleY = scale;
    }
    var left = Math.max(0, Math.round((roomX - naturalX * scaleX) / 2));
    var top = Math.max(0, Math.round((roomY - naturalY * scaleY) / 2));
    screenEl.style.transform = 'translate(' + left / ratio + 'px, ' +
        top / ratio + 'px) scale(' + scaleX / ratio + ', ' +
        scaleY / ratio + ')';
  }

  function keyCode(event) {
    if (event.metaKey || event.isComposing) {
      return undefined;
    }
    // AltGr arrives as Ctrl and Alt together and types a character.
    var control = event.ctrlKey && !event.altKey;
    if (event.altKey && !event.ctrlKey) {
      return undefined;
    }
    var key = event.key;
    if (control && (key.length === 1 || event.code === 'KeyC')) {
      key = event.code === 'KeyC' ? 'c' : key.toLowerCase();
    }
    var name = control ? 'Ctrl+' + key : key;
    if (name === 'Ctrl+c' && String(window.getSelection()) !== '') {
      return undefined;  // copies the selection, as everywhere else
    }
    if (keyCodes.has(name)) {
      return keyCodes.get(name);
    }
    if (control || Array.from(key).length !== 1) {
      return undefined;  // the browser's shortcuts, Shift, dead keys
    }
    var code = charCodes.get(key);
    if (code === undefined) {
      return otherKey;
    }
    // A typed picture of a control code (a pasted ♥ is code 3) is a
    // character, never the control key itself.
    return code < 32 || code === 127 ? typedGlyphBase + code : code;
  }

  function onKeyDown(event) {
    if (!running) {
      if (game && event.key === 'Enter' && !event.repeat) {
        event.preventDefault();
        play();
      }
      return;
    }
    var code = keyCode(event);
    if (code === undefined) {
      return;
    }
    event.preventDefault();
    wakeAudio();
    if (waiting) {
      var wakeUp = waiting;
      waiting = null;
      take(code);
      wakeUp(code);
    } else {
      keys.push(code);
    }
  }

  function take(code) {
    ++keysTaken;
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
    screenEl.setAttribute('aria-busy', 'false');
  }

  function pollKey() {
    return keys.length ? take(keys.shift()) : -1;
  }

  // Browsers let a page sound only after a key or a click; between beeps
  // the audio is suspended so that a silent page stays idle.
  function wakeAudio() {
    if (audio) {
      return;
    }
    var Context = window.AudioContext || window.webkitAudioContext;
    if (Context) {
      audio = new Context();
      audio.suspend();
    }
  }

  // The line editor's refusal: a short tone of 1000 Hz, then one of 500 Hz.
  function beep() {
    if (!audio) {
      return;
    }
    audio.resume().then(function () {
      var at = audio.currentTime;
      var last = null;
      [1000, 500].forEach(function (frequency, i) {
        var tone = audio.createOscillator();
        var gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = frequency;
        gain.gain.value = 0.08;
        tone.connect(gain).connect(audio.destination);
        tone.start(at + i * 0.06);
        tone.stop(at + (i + 1) * 0.06);
        last = tone;
      });
      last.onended = function () {
        audio.suspend();
      };
    });
  }

  function say(text, button) {
    statusEl.textContent = text;
    if (button) {
      var again = document.createElement('button');
      again.type = 'button';
      again.textContent = button;
      again.addEventListener('click', play);
      statusEl.appendChild(again);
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
    screenEl.dataset.keysTaken = 0;
    screenEl.dataset.state = 'running';
    showFocus();
    game.ccall('web_play', 'number', ['number', 'number'],
               [setting('computer'), setting('pace')], { async: true }).then(
      function () {
        ended('The game has ended.');
      },
      function (error) {
        ended('The game stopped: ' + error + '.');
      });
  }

  // A whole number from the page's address (?computer=2&pace=0), else -1.
  function setting(name) {
    var value = new URLSearchParams(window.location.search).get(name);
    return value !== null && /^[0-9]{1,6}$/.test(value) ? Number(value) : -1;
  }

  function ended(text) {
    running = false;
    waiting = null;
    screenEl.dataset.state = 'ended';
    screenEl.setAttribute('aria-busy', 'false');
    cursor.visible = false;
    drawCursor();
    blink();
    say(text + ' Press Enter or', 'Play again');
  }

  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('resize', fit);
  window.addEventListener('blur', showFocus);
  window.addEventListener('focus', showFocus);
  window.addEventListener('mousedown', function () {
    window.focus();
  });
  // Leaving the page ends the game: the browser asks first.
  window.addEventListener('beforeunload', function (event) {
    if (running) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  var page = { start: start, present: present, nextKey: nextKey,
               pollKey: pollKey, beep: beep };
  createNovaroute({ page: page }).then(function (instance) {
    game = instance;
    play();
  }, function (error) {
    say('The game cannot start in this browser: ' + error + '.');
  });
})();
