// The key set for thumbs: each button is named for the key it types, by
// the name the keyboard handling gives it (data-key="Enter", "3", "C").
const ROWS = [
  ['1', '2', '3', '4', '5', '6', '7', '8', '9'],
  ['A', 'B', 'C', 'D', 'E', 'F'],
  ['G', 'H', 'I', 'J', 'K', 'L'],
  ['M', 'S', 'T', 'Y', 'N', '-', '.'],
  ['Escape', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'F1'],
  ['Backspace', 'Enter'],
];
// what a button shows and, where that is a sign, what it is called
const FACES = {
  Escape: ['Esc'], ArrowLeft: ['←', 'Left'], ArrowRight: ['→', 'Right'],
  ArrowUp: ['↑', 'Up'], ArrowDown: ['↓', 'Down'], Backspace: ['⌫', 'Backspace'],
  Enter: ['Enter'], '-': ['−', 'Minus'], '.': ['.', 'Full stop'],
};
const WIDE = new Set(['Backspace', 'Enter']);

// Fills `keypadEl` with the keys; `press(name)` for each tap, and
// `openKeyboard()` for the key that calls up the device's own keyboard.
export function createKeypad(keypadEl, press, openKeyboard) {
  ROWS.forEach((names, index) => {
    const row = document.createElement('div');
    row.className = 'keys';
    for (const name of names) {
      const [face, label] = FACES[name] ?? [name];
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.key = name;
      button.textContent = face;
      if (label && label !== face) {
        button.setAttribute('aria-label', label);
      }
      if (WIDE.has(name)) {
        button.className = 'wide';
      }
      row.appendChild(button);
    }
    if (index === ROWS.length - 1) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'keyboard-button';
      button.textContent = 'abc';
      button.setAttribute('aria-label', "The device's keyboard");
      row.insertBefore(button, row.firstChild);
    }
    keypadEl.appendChild(row);
  });
  // A tap keeps the focus where it is (a phone's keyboard stays as it was)
  // and types at once, with no wait for a double tap.
  keypadEl.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) {
      event.preventDefault();
    }
  });
  keypadEl.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) {
      return;
    }
    if (button.dataset.key) {
      press(button.dataset.key);
    } else {
      openKeyboard();
    }
  });
}
