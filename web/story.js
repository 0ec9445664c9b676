// The game's story beside the screen: each player's net worth after every
// move as an SVG chart in the players' colours, what a touched or hovered
// move did, and the turning points under it. The numbers come from the
// game's own code (run/story_json.hpp), as JSON; this only draws them.
const SVG = 'http://www.w3.org/2000/svg';
// The players' colours of the game's screen, bright so that they read on
// black: blue, green, cyan, red.
const COLOURS = ['#5555ff', '#55ff55', '#55ffff', '#ff5555'];
const WIDTH = 640;
const HEIGHT = 340;
const LEFT = 74;
const RIGHT = 112;  // room for the names at the lines' ends
const TOP = 14;
const BOTTOM = 40;
const FONT = 20;

export function money(amount, sign = false) {
  const whole = Math.round(amount);
  const digits = String(Math.abs(whole)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return `${whole < 0 ? '\u2212' : sign ? '+' : ''}$${digits}`;
}

// $6,000, $480k, $1.2M: the scale's labels.
function short(amount) {
  const whole = Math.round(amount);
  if (Math.abs(whole) < 10000) {
    return money(whole);
  }
  if (Math.abs(whole) < 1e6) {
    return `$${Math.round(whole / 1e3)}k`;
  }
  return `$${(whole / 1e6).toFixed(1)}M`;
}

// A step of the scale near a fifth of the range: 1, 2 or 5 times a power of ten.
function step(range) {
  const rough = range / 5;
  const power = 10 ** Math.floor(Math.log10(rough));
  return [1, 2, 5, 10].map((n) => n * power).find((n) => n >= rough);
}

function make(tag, attributes, parent, text) {
  const made = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) {
    made.setAttribute(name, value);
  }
  if (text !== undefined) {
    made.textContent = text;
  }
  parent?.append(made);
  return made;
}

function element(tag, className, parent, text) {
  const made = document.createElement(tag);
  if (className) {
    made.className = className;
  }
  if (text !== undefined) {
    made.textContent = text;
  }
  parent?.append(made);
  return made;
}

// Draws into `holder` (its own element beside the screen).
export function createStory(holder) {
  let story = null;
  let shownJson = '';
  const heading = element('h2', 'story-title', holder, 'Net worth over the game');
  const verdict = element('p', 'story-verdict', holder);
  const legend = element('ul', 'story-legend', holder);
  const svg = make('svg', {
    viewBox: `0 0 ${WIDTH} ${HEIGHT}`, role: 'img', class: 'story-chart',
  }, holder);
  const at = element('p', 'story-at', holder);
  at.setAttribute('aria-live', 'polite');
  const pointsTitle = element('h3', 'story-points-title', holder, 'The turning points');
  const points = element('ul', 'story-points', holder);
  heading.id = 'story-title';
  svg.setAttribute('aria-labelledby', 'story-title');

  let x = () => 0;
  let marker = null;

  function showMove(k) {
    if (!story || k < 0 || k >= story.worth.length) {
      return;
    }
    const last = k === story.worth.length - 1;
    const mover = story.movers[k];
    const when = last ? (story.finished ? 'The end' : `Move ${k}`) :
      `Move ${k}, ${story.players[mover - 1]} to move`;
    at.textContent = `${when}: ${story.players.map(
      (name, p) => `${name} ${money(story.worth[k][p])}`).join(', ')}`;
    at.dataset.move = k;
    marker.setAttribute('x1', x(k));
    marker.setAttribute('x2', x(k));
    marker.setAttribute('visibility', 'visible');
  }

  function draw() {
    svg.replaceChildren();
    const worth = story.worth;
    const players = story.players.length;
    const all = worth.flat();
    let low = Math.min(0, ...all);
    let high = Math.max(...all, 1);
    const unit = step(high - low);
    low = Math.floor(low / unit) * unit;
    high = Math.ceil(high / unit) * unit;
    const last = Math.max(worth.length - 1, 1);
    x = (k) => LEFT + (WIDTH - LEFT - RIGHT) * k / last;
    const y = (value) => TOP + (HEIGHT - TOP - BOTTOM) * (high - value) / (high - low);
    const grid = make('g', { class: 'story-grid' }, svg);
    for (let value = low; value <= high + unit / 2; value += unit) {
      make('line', { x1: LEFT, x2: WIDTH - RIGHT, y1: y(value), y2: y(value) }, grid);
      make('text', { x: LEFT - 6, y: y(value) + FONT / 3, 'text-anchor': 'end' }, grid,
           short(value));
    }
    const moveStep = last <= 12 ? 2 : last <= 30 ? 5 : 10;
    for (let k = 0; k <= last; k += moveStep) {
      make('text', { x: x(k), y: HEIGHT - BOTTOM + FONT + 4, 'text-anchor': 'middle' }, grid,
           String(k));
    }
    make('text', { x: WIDTH - RIGHT, y: HEIGHT - 4, 'text-anchor': 'end' }, grid, 'move');
    marker = make('line', {
      class: 'story-marker', y1: TOP, y2: HEIGHT - BOTTOM, visibility: 'hidden',
    }, svg);
    // The names at the lines' ends, pushed apart where they would overlap.
    const ends = [];
    for (let p = 0; p < players; ++p) {
      const colour = COLOURS[p];
      const line = make('g', { class: 'story-player', 'data-player': p + 1 }, svg);
      make('polyline', {
        points: worth.map((w, k) => `${x(k).toFixed(1)},${y(w[p]).toFixed(1)}`).join(' '),
        stroke: colour, fill: 'none', 'stroke-width': 3, 'stroke-linejoin': 'round',
      }, line);
      worth.forEach((w, k) => {
        make('circle', {
          cx: x(k), cy: y(w[p]), r: worth.length > 30 ? 2.5 : 4, fill: colour,
          'data-move': k, 'data-worth': w[p],
        }, line);
      });
      ends.push({ p, y: y(worth[worth.length - 1][p]) });
    }
    ends.sort((a, b) => a.y - b.y);
    for (let i = 1; i < ends.length; ++i) {
      ends[i].y = Math.max(ends[i].y, ends[i - 1].y + FONT);
    }
    for (const end of ends) {
      make('text', {
        class: 'story-name', x: x(last) + 8, y: end.y + FONT / 3, fill: COLOURS[end.p],
      }, svg, story.players[end.p]);
    }
    // Hovering or touching anywhere over the chart shows the nearest move.
    const hit = make('rect', {
      x: 0, y: 0, width: WIDTH, height: HEIGHT, fill: 'transparent', class: 'story-hit',
    }, svg);
    const pick = (event) => {
      const box = svg.getBoundingClientRect();
      const unitX = (event.clientX - box.left) * WIDTH / box.width;
      showMove(Math.max(0, Math.min(last, Math.round((unitX - LEFT) * last /
                                                     (WIDTH - LEFT - RIGHT)))));
    };
    hit.addEventListener('pointermove', pick);
    hit.addEventListener('pointerdown', pick);
  }

  function fill() {
    verdict.textContent = story.verdict;
    legend.replaceChildren();
    const final = story.worth[story.worth.length - 1];
    story.players.forEach((name, p) => {
      const item = element('li', '', legend);
      item.style.setProperty('--colour', COLOURS[p]);
      element('span', 'story-name', item, name);
      element('span', 'story-worth', item, ` ${money(final[p])}`);
    });
    points.replaceChildren();
    for (const point of story.points) {
      element('li', '', points, point.text).dataset.move = point.move;
    }
    pointsTitle.hidden = story.points.length === 0;
    at.textContent = 'Touch or hover over the chart to see a move.';
    delete at.dataset.move;
    draw();
  }

  return {
    // A story as the game's code tells it (JSON); the same story again
    // leaves what is shown alone.
    show(json) {
      if (json === shownJson) {
        return;
      }
      const told = JSON.parse(json);
      shownJson = json;
      if (!told.worth.length) {
        holder.hidden = true;
        return;
      }
      story = told;
      holder.hidden = false;
      holder.dataset.moves = story.worth.length - 1;
      holder.dataset.finished = story.finished;
      fill();
    },
    hide() {
      holder.hidden = true;
      shownJson = '';
    },
    showMove,
  };
}
