// After one visit the page plays with no network: its service worker
// (sw.js) keeps this build's files in a cache named after the build. A new
// build's worker waits until no game would mix the two builds' files: at
// once when nothing has been typed, else when the player says so.
export function startOffline({ idle, offer }) {
  const workers = navigator.serviceWorker;
  if (!workers) {
    return;
  }
  // after the page has loaded: the worker's copies never hold up the game
  if (document.readyState !== 'complete') {
    window.addEventListener('load', () => startOffline({ idle, offer }), { once: true });
    return;
  }
  let asked = false;
  workers.addEventListener('controllerchange', () => {
    if (asked) {
      window.location.reload();
    }
  });
  // A room's page registers the worker of the page at the top, whose
  // scope holds the rooms too.
  const top = window.location.pathname.replace(/room\/[0-9a-f]+\/(?:seat\/[1-4]|watch)$/, '');
  workers.register(new URL('sw.js', new URL(top, window.location.href))).then((registration) => {
    const take = () => {
      const waiting = registration.waiting;
      if (!waiting || !workers.controller) {
        return;  // nothing new, or the first visit's worker
      }
      const activate = () => {
        asked = true;
        waiting.postMessage('activate');
      };
      if (idle()) {
        activate();
      } else {
        offer(activate);
      }
    };
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      worker?.addEventListener('statechange', () => {
        if (worker.state === 'installed') {
          take();
        }
      });
    });
    take();
  }, () => {});  // a page from a file or an old browser plays online only
}
