// The 40 x 25 cells on the page: the glyphs and colours the module hands
// over, the cells a frame changed, the cursor, the blink and the scaling.
export const ROWS = 25;
const CELL_WIDTH = 8;  // the font's pixels in a cell
const CELL_HEIGHT = 16;
const SCAN_LINES = 8;  // the cursor's shape counts the adapter's 8 lines
// The colour adapter's frames are 60 a second: the cursor turns on or off
// every 8 frames, blinking text every 16.
const FRAME_MS = 1000 / 60;
export const CURSOR_MS = 8 * FRAME_MS;
export const TEXT_MS = 16 * FRAME_MS;

function hex(value) {
  return (value < 16 ? '0' : '') + value.toString(16);
}

// An endless on-off blink of `element`'s opacity, from `from` to `to` at
// half of `period`. Opacity alone is the compositor's work, and a start at
// the timeline's origin keeps every blink in step however late it began.
function blinkOpacity(element, from, to, period) {
  const animation = element.animate([{ opacity: from }, { opacity: to }], {
    duration: 2 * period, iterations: Infinity, easing: 'steps(2, jump-none)',
  });
  animation.startTime = 0;
  return animation;
}

export function createScreen(screenEl, stageEl) {
  const cursorEl = document.createElement('div');
  cursorEl.id = 'cursor';
  let glyphs = [];           // code -> glyph text
  let classNames = [];       // attribute byte -> class names
  let colours = [];          // colour number -> CSS colour
  let width = 0;
  let cells = [];            // text node of each cell
  let spans = [];
  const attributes = new Uint8Array(ROWS * 80);
  const codes = new Uint8Array(ROWS * 80);
  // blinking text: a cover in the cell's ground over each blinking cell,
  // shown in the blink's dark half
  const covers = new Map();  // cell index -> cover
  let cursor = { visible: false, row: 1, column: 1, first: 6, last: 7 };
  let cursorBlink = null;
  let shownBorder = -1;
  const changedRows = new Set();
  const listeners = [];

  function start(glyphTable, palette) {
    glyphs = [];
    for (let code = 0; code < 256; ++code) {
      glyphs.push(String.fromCodePoint(glyphTable[code]));
    }
    colours = [];
    const rules = [];
    for (let colour = 0; colour < 16; ++colour) {
      const css = '#' + hex(palette[colour * 3]) + hex(palette[colour * 3 + 1]) +
                  hex(palette[colour * 3 + 2]);
      colours.push(css);
      rules.push(`#screen .f${colour} { color: ${css}; }`);
      if (colour < 8) {
        rules.push(`#screen .b${colour} { background: ${css}; }`);
      }
    }
    const style = document.getElementById('colours') ||
                  document.head.appendChild(document.createElement('style'));
    style.id = 'colours';
    style.textContent = rules.join('\n');
    classNames = [];
    for (let attribute = 0; attribute < 256; ++attribute) {
      classNames.push(`f${attribute & 15} b${(attribute >> 4) & 7}` +
                      (attribute & 0x80 ? ' k' : ''));
    }
    return glyphs;
  }

  function buildRows(newWidth) {
    width = newWidth;
    covers.forEach(removeCover);
    covers.clear();
    screenEl.textContent = '';
    cells = [];
    spans = [];
    attributes.fill(0);
    codes.fill(32);
    for (let row = 0; row < ROWS; ++row) {
      const rowEl = document.createElement('div');
      rowEl.className = 'row';
      for (let column = 0; column < width; ++column) {
        const span = document.createElement('span');
        const text = document.createTextNode(' ');
        span.appendChild(text);
        span.className = classNames[0];
        rowEl.appendChild(span);
        spans.push(span);
        cells.push(text);
      }
      screenEl.appendChild(rowEl);
    }
    screenEl.appendChild(cursorEl);
    place();
  }

  // A removed element's animation would run on unseen, a frame at a time.
  function removeCover(el) {
    el.getAnimations().forEach((animation) => animation.cancel());
    el.remove();
  }

  function cover(index, attribute) {
    let el = covers.get(index);
    if (!(attribute & 0x80)) {
      if (el) {
        removeCover(el);
        covers.delete(index);
      }
      return;
    }
    if (!el) {
      el = document.createElement('div');
      el.className = 'cover';
      el.style.left = (index % width) * CELL_WIDTH + 'px';
      el.style.top = Math.floor(index / width) * CELL_HEIGHT + 'px';
      screenEl.insertBefore(el, cursorEl);
      covers.set(index, el);
      blinkOpacity(el, 0, 1, TEXT_MS);
    }
    el.style.background = colours[(attribute >> 4) & 7];
  }

  function present(changed, newWidth, row, column, visible, first, last, border) {
    if (newWidth !== width) {
      buildRows(newWidth);
    }
    for (let i = 0; i < changed.length; ++i) {
      const packed = changed[i];
      const index = packed >>> 16;
      const attribute = (packed >>> 8) & 255;
      if (attributes[index] !== attribute) {
        attributes[index] = attribute;
        spans[index].className = classNames[attribute];
        cover(index, attribute);
      }
      codes[index] = packed & 255;
      cells[index].data = glyphs[packed & 255];
      changedRows.add(Math.floor(index / width));
    }
    // the border is the page's ground; a restyle of the body is a restyle
    // of every cell, so only when it changes
    if ((border & 15) !== shownBorder) {
      shownBorder = border & 15;
      document.body.style.background = colours[shownBorder];
    }
    cursor = { visible, row, column,
               first: Math.min(first, SCAN_LINES - 1),
               last: Math.min(last, SCAN_LINES - 1) };
    drawCursor();
    if (changedRows.size) {
      listeners.forEach((listener) => listener(changedRows));
      changedRows.clear();
    }
  }

  // The cursor in the colour of the text under it, over the scan lines of
  // its shape: two at the bottom to overwrite, the lower half to insert.
  function drawCursor() {
    if (!cursor.visible || cursor.first > cursor.last) {
      cursorEl.style.display = 'none';
      cursorBlink?.cancel();
      cursorBlink = null;
      return;
    }
    const scanLine = CELL_HEIGHT / SCAN_LINES;
    const index = (cursor.row - 1) * width + (cursor.column - 1);
    cursorEl.style.display = 'block';
    cursorEl.style.left = (cursor.column - 1) * CELL_WIDTH + 'px';
    cursorEl.style.top = (cursor.row - 1) * CELL_HEIGHT + cursor.first * scanLine + 'px';
    cursorEl.style.width = CELL_WIDTH + 'px';
    cursorEl.style.height = (cursor.last - cursor.first + 1) * scanLine + 'px';
    cursorEl.style.background = colours[attributes[index] & 15];
    cursorBlink ??= blinkOpacity(cursorEl, 1, 0, CURSOR_MS);
  }

  function hideCursor() {
    cursor.visible = false;
    drawCursor();
  }

  // As large as the stage allows, the PC's 4:3 picture, each cell a whole
  // number of device pixels across and down so that every row and column
  // of cells lines up with the display's pixels.
  //
  // The stage's box is read when it changes (a resize observer calls fit
  // after layout), never in the middle of drawing, which would force one.
  let stage = null;
  function fit() {
    stage = stageEl.getBoundingClientRect();
    place();
  }

  function place() {
    if (!width || !stage) {
      return;
    }
    const ratio = window.devicePixelRatio || 1;
    const roomX = Math.floor(stage.width * ratio);
    const roomY = Math.floor(stage.height * ratio);
    const height = Math.min(roomY, roomX * 3 / 4);
    const cellY = Math.max(1, Math.floor(height / ROWS));
    const cellX = Math.max(1, Math.min(Math.round(cellY * ROWS * 4 / 3 / width),
                                       Math.floor(roomX / width)));
    // centred, its corner on a device pixel wherever the stage starts
    const left = Math.round(stage.left * ratio + Math.max(0, roomX - cellX * width) / 2);
    const top = Math.round(stage.top * ratio + Math.max(0, roomY - cellY * ROWS) / 2);
    screenEl.style.transform = `translate(${left / ratio - stage.left}px, ` +
        `${top / ratio - stage.top}px) ` +
        `scale(${cellX / CELL_WIDTH / ratio}, ${cellY / CELL_HEIGHT / ratio})`;
  }

  return {
    start, present, fit, hideCursor,
    // the text of row `row` (from 0), one character a cell
    rowText(row) {
      let text = '';
      for (let column = 0; column < width; ++column) {
        text += glyphs[codes[row * width + column]];
      }
      return text;
    },
    cursor: () => cursor,
    // `listener(rows)` after each frame that changed the cells of `rows`
    onChange(listener) {
      listeners.push(listener);
    },
  };
}
