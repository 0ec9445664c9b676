// A room's chat, beside the game and never on its screen. remote.js hands
// over what the server sends as 'novaroute-chat' events and takes the
// lines typed here as 'novaroute-say'; a page that plays locally has no
// room and shows none of this. Every line goes in as text, never as HTML:
// the server cleans it, and the page trusts that no more than it must.

const MAX_CHARS = 200;

export function startChat(main) {
  let box = null;
  let log = null;
  let input = null;
  let host = null;
  let seat = 0;
  let open = true;

  function build() {
    box = document.createElement('section');
    box.id = 'chat';
    box.setAttribute('aria-label', 'Chat');
    log = document.createElement('ol');
    log.dataset.chatLog = '';
    log.setAttribute('role', 'log');
    log.setAttribute('aria-live', 'polite');
    log.setAttribute('aria-label', 'Chat');
    const form = document.createElement('form');
    input = document.createElement('input');
    input.name = 'chat';
    input.type = 'text';
    input.maxLength = MAX_CHARS;
    input.autocomplete = 'off';
    input.placeholder = 'Say something to the room';
    input.setAttribute('aria-label', 'Say something to the room');
    // The game's keys stay the game's; typing here is the chat's.
    // (and a click here keeps the focus here).
    for (const type of ['keydown', 'keypress', 'keyup', 'click']) {
      input.addEventListener(type, (event) => event.stopPropagation());
    }
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const text = input.value.trim();
      if (text) {
        window.dispatchEvent(new CustomEvent('novaroute-say', {
          detail: { text: Array.from(text).slice(0, MAX_CHARS).join('') }
        }));
      }
      input.value = '';
    });
    form.append(input);
    box.append(log, form);
    if (seat === 1) {
      host = document.createElement('button');
      host.type = 'button';
      host.id = 'chat-switch';
      host.addEventListener('click', () => {
        window.dispatchEvent(new CustomEvent('novaroute-chat-switch', {
          detail: { on: !open }
        }));
      });
      form.append(host);
    }
    (main ?? document.body).append(box);
    showOpen();
  }

  function showOpen() {
    input.disabled = !open;
    input.placeholder = open ? 'Say something to the room'
                             : 'The host has turned the chat off';
    box.dataset.open = open ? 'yes' : 'no';
    if (host) {
      host.textContent = open ? 'Turn chat off' : 'Turn chat on';
    }
  }

  function add(line) {
    const item = document.createElement('li');
    if (line.who) {
      const who = document.createElement('b');
      who.textContent = line.who;
      item.append(who, ': ');
    } else {
      item.className = 'from-server';
    }
    item.append(line.text);
    log.append(item);
    while (log.childElementCount > 200) {
      log.firstElementChild.remove();
    }
    log.scrollTop = log.scrollHeight;
  }

  window.addEventListener('novaroute-chat', (event) => {
    const detail = event.detail;
    if (!box) {
      seat = detail.seat;
      build();
    }
    if (detail.fresh) {
      log.replaceChildren();  // the room sends its last lines again
    }
    if (detail.line) {
      add(detail.line);
    }
    if (typeof detail.open === 'boolean') {
      open = detail.open;
      showOpen();
    }
  });
}
