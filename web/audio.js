// The line editor's refusal: a short tone of 1000 Hz, then one of 500 Hz,
// at most once per burst, as at the terminal: a paste of thousands of
// refused characters sounds once, not once for each.
const QUIET_MS = 200;

let audio = null;
let lastBeep = -Infinity;

// Browsers let a page sound only after a key or a click; between beeps
// the audio is suspended so that a silent page stays idle.
export function wakeAudio() {
  if (audio) {
    return;
  }
  const Context = window.AudioContext || window.webkitAudioContext;
  if (Context) {
    audio = new Context();
    audio.suspend();
  }
}

export function beep() {
  const now = performance.now();
  if (!audio || now - lastBeep < QUIET_MS) {
    return;
  }
  lastBeep = now;
  audio.resume().then(() => {
    const at = audio.currentTime;
    let last = null;
    [1000, 500].forEach((frequency, i) => {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = frequency;
      gain.gain.value = 0.08;
      tone.connect(gain).connect(audio.destination);
      tone.start(at + i * 0.06);
      tone.stop(at + (i + 1) * 0.06);
      last = tone;
    });
    last.onended = () => {
      audio.suspend();
    };
  });
}

// The turn's call: two soft rising notes, unlike the refusal's beep.
export function chime() {
  if (!audio) {
    return;
  }
  audio.resume().then(() => {
    const at = audio.currentTime;
    let last = null;
    [660, 880].forEach((frequency, i) => {
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'sine';
      tone.frequency.value = frequency;
      gain.gain.setValueAtTime(0.15, at + i * 0.15);
      gain.gain.exponentialRampToValueAtTime(0.001, at + (i + 1) * 0.15);
      tone.connect(gain).connect(audio.destination);
      tone.start(at + i * 0.15);
      tone.stop(at + (i + 1) * 0.15);
      last = tone;
    });
    last.onended = () => {
      audio.suspend();
    };
  });
}
