// The buttons and the slider of a replay, for touch and the mouse: each
// button types the replay's own key (space pauses and goes on, the arrows
// step an answer, + and - the pace, End, q); the slider goes to an answer.
const BUTTONS = [
  ['ArrowLeft', '◀', 'Back one answer'],
  [' ', '⏯', 'Pause or go on'],
  ['ArrowRight', '▶', 'On one answer'],
  ['-', '−', 'Slower'],
  ['+', '+', 'Faster'],
  ['End', '⏭', 'To the end'],
  ['q', '■', 'Stop the replay'],
];

// Fills `holder`; `press(name)` types a key by its name, `seek(answers)`
// asks for a place of the slider.
export function createReplayControls(holder, press, seek) {
  const buttons = document.createElement('div');
  buttons.className = 'replay-buttons';
  for (const [name, face, label] of BUTTONS) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.key = name;
    button.textContent = face;
    button.title = label;
    button.setAttribute('aria-label', label);
    button.addEventListener('click', () => press(name));
    buttons.append(button);
  }
  const slider = document.createElement('input');
  slider.type = 'range';
  slider.id = 'replay-slider';
  slider.min = 0;
  slider.max = 0;
  slider.value = 0;
  slider.setAttribute('aria-label', 'Answers played');
  const where = document.createElement('span');
  where.className = 'replay-where';
  // while a finger or the mouse holds it, the slider is theirs
  let held = false;
  slider.addEventListener('pointerdown', () => {
    held = true;
  });
  window.addEventListener('pointerup', () => {
    held = false;
  });
  slider.addEventListener('input', () => seek(Number(slider.value)));
  holder.replaceChildren(buttons, slider, where);

  return {
    // The replay has played `answers` of `total`.
    at(answers, total) {
      holder.hidden = false;
      slider.max = total;
      if (!held) {
        slider.value = answers;
      }
      slider.dataset.answers = answers;
      where.textContent = `answer ${answers} of ${total}`;
    },
    hide() {
      holder.hidden = true;
    },
  };
}
