// The game's key codes for what the browser delivers: a key's name
// (KeyboardEvent.key, "Ctrl+" before the control forms), or characters
// that come as text. The module hands over the names and the glyphs, so
// both front ends take the same keys.
let keyCodes = new Map();   // key name -> key code
let charCodes = new Map();  // glyph -> code page 437 code
let otherKey = -1;
let typedGlyphBase = -1;

export function setKeyTables(keyNames, glyphs, other, glyphBase) {
  keyCodes = new Map();
  keyNames.split('\n').forEach((line) => {
    const space = line.lastIndexOf(' ');
    if (space > 0) {
      keyCodes.set(line.slice(0, space), Number(line.slice(space + 1)));
    }
  });
  charCodes = new Map();
  glyphs.forEach((glyph, code) => {
    // a blank is typed as 32, never as code 0
    if (code > 0 && !charCodes.has(glyph)) {
      charCodes.set(glyph, code);
    }
  });
  otherKey = other;
  typedGlyphBase = glyphBase;
}

// One typed character as the code page has it; a character it lacks is
// the key the line editor refuses.
export function charCode(char) {
  const code = charCodes.get(char.normalize('NFC'));
  if (code === undefined) {
    return otherKey;
  }
  // A typed picture of a control code (a pasted ♥ is code 3) is a
  // character, never the control key itself.
  return code < 32 || code === 127 ? typedGlyphBase + code : code;
}

// The code of a named key ("Enter", "ArrowLeft", "F1") or of a character.
export function codeOfName(name) {
  if (keyCodes.has(name)) {
    return keyCodes.get(name);
  }
  return Array.from(name).length === 1 ? charCode(name) : undefined;
}

// The codes of text that arrived as text (a composition, an input method,
// a paste): one typed character each; line breaks are Enter.
export function codesOfText(text) {
  return Array.from(text.replace(/\r\n?/g, '\n').normalize('NFC'), (char) =>
    (char === '\n' ? keyCodes.get('Enter') : charCode(char)));
}

// The code of a keydown, or undefined for what the browser keeps: its
// shortcuts, Shift and the like, and the keys that start a composition.
export function codeOfEvent(event) {
  if (event.metaKey || event.isComposing) {
    return undefined;
  }
  // AltGr arrives as Ctrl and Alt together and types a character.
  const control = event.ctrlKey && !event.altKey;
  if (event.altKey && !event.ctrlKey) {
    return undefined;
  }
  let key = event.key;
  if (control && (key.length === 1 || event.code === 'KeyC')) {
    key = event.code === 'KeyC' ? 'c' : key.toLowerCase();
  }
  const name = control ? 'Ctrl+' + key : key;
  if (name === 'Ctrl+c' && String(window.getSelection()) !== '') {
    return undefined;  // copies the selection, as everywhere else
  }
  if (keyCodes.has(name)) {
    return keyCodes.get(name);
  }
  if (control || Array.from(key).length !== 1) {
    return undefined;  // the browser's shortcuts, Shift, dead keys
  }
  return charCode(key);
}
