// The bundled font has a glyph for every code of the code page, so the
// page never falls back to another font for a cell.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { it } from 'node:test';

import { SOURCE, cp437Glyphs } from './harness.mjs';

// The code points that the font's Unicode map (cmap format 4) gives a
// glyph other than the missing-glyph box.
function mappedCodePoints(font) {
  const tables = font.readUInt16BE(4);
  let cmap = -1;
  for (let i = 0; i < tables; ++i) {
    const record = 12 + 16 * i;
    if (font.toString('latin1', record, record + 4) === 'cmap') {
      cmap = font.readUInt32BE(record + 8);
    }
  }
  assert.ok(cmap >= 0, 'the font has a cmap table');
  const mapped = new Set();
  const encodings = font.readUInt16BE(cmap + 2);
  for (let i = 0; i < encodings; ++i) {
    const sub = cmap + font.readUInt32BE(cmap + 4 + 8 * i + 4);
    if (font.readUInt16BE(sub) !== 4) {
      continue;
    }
    const segments = font.readUInt16BE(sub + 6) / 2;
    const ends = sub + 14;
    const starts = ends + 2 * segments + 2;
    const deltas = starts + 2 * segments;
    const ranges = deltas + 2 * segments;
    for (let s = 0; s < segments; ++s) {
      const start = font.readUInt16BE(starts + 2 * s);
      const end = font.readUInt16BE(ends + 2 * s);
      const delta = font.readUInt16BE(deltas + 2 * s);
      const range = font.readUInt16BE(ranges + 2 * s);
      for (let c = start; c <= end && c !== 0xFFFF; ++c) {
        let glyph = 0;
        if (range === 0) {
          glyph = (c + delta) & 0xFFFF;
        } else {
          const at = ranges + 2 * s + range + 2 * (c - start);
          glyph = font.readUInt16BE(at);
          glyph = glyph === 0 ? 0 : (glyph + delta) & 0xFFFF;
        }
        if (glyph !== 0) {
          mapped.add(c);
        }
      }
    }
  }
  return mapped;
}

it('the page\'s font has every glyph of the code page', () => {
  const font = readFileSync(join(SOURCE, 'web', 'fonts', 'unifont-cp437.otf'));
  const mapped = mappedCodePoints(font);
  const missing = cp437Glyphs()
      .map((glyph, code) => [code, glyph.codePointAt(0)])
      .filter(([, point]) => !mapped.has(point))
      .map(([code, point]) => `${code} (U+${point.toString(16).toUpperCase()})`);
  assert.deepEqual(missing, []);
  assert.equal(cp437Glyphs().length, 256);
});
