// The cluster with real clients: `make cluster`'s three servers behind
// HAProxy on a PostgreSQL of its own, three rooms played by chromium pages
// and `novaroute --join` terminals in tmux, all given the same answers on
// servers whose time of day stands still, so that every room plays one
// game. A server killed, a server frozen and thawed and the database
// stopped and started: after each every client is back by itself on the
// screen it had, the rooms play on alike, every answer is kept once and no
// two servers ever added to one room's record.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, it } from 'node:test';

import { SOURCE, readScreen, typeScript } from './harness.mjs';
import {
  SERVER, SERVER_PAGE, launchChromium, makeRoom, openLink, skipUnlessServerReady,
} from './game_server.mjs';

skipUnlessServerReady();

const GAME = process.env.NOVAROUTE_PROGRAM ?? '';
const FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1';
const has = (command) => {
  try {
    execFileSync('/bin/sh', ['-c', command], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};
{
  const missing = [];
  if (!has('ls /usr/lib/postgresql/*/bin/initdb && command -v psql')) {
    missing.push("PostgreSQL's server");
  }
  if (!has('command -v haproxy || ls /usr/sbin/haproxy')) {
    missing.push('HAProxy');
  }
  if (!existsSync(FAKETIME)) {
    missing.push('libfaketime');
  }
  if (!has('command -v tmux') || !existsSync(GAME)) {
    missing.push('tmux and the game (NOVAROUTE_PROGRAM)');
  }
  if (missing.length) {
    console.log(`skipped: no ${missing.join(', no ')}`);
    process.exit(77);
  }
}

const TMUX = ['-L', `novaroute-cluster-test-${process.pid}`, '-f', '/dev/null'];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let cluster;
let base;
let dir;
let browser;

before(async () => {
  cluster = spawn('/bin/sh', [join(SOURCE, 'cluster', 'run.sh'), SERVER, '0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
    env: {
      ...process.env,
      NOVAROUTE_LEASE: '1000',  // a dead server's rooms free in a second
      NOVAROUTE_CLUSTER_ARGS: `--page ${SERVER_PAGE} --pace 0`,
      LD_PRELOAD: FAKETIME,
      FAKETIME: '2026-12-20 12:34:56',
      FAKETIME_ONLY_CMDS: 'novaroute-server',
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
      // a sanitized build's runtime wants to be loaded first
      ASAN_OPTIONS: [process.env.ASAN_OPTIONS, 'verify_asan_link_order=0'].filter(Boolean)
        .join(':'),
    },
  });
  const said = [];
  const where = new Promise((resolve) => {
    createInterface({ input: cluster.stderr }).on('line', (line) => {
      said.push(line);
      const found = /\(logs and pids in (\/tmp\/[^)]+)\)/.exec(line);
      if (found) {
        resolve(found[1]);
      }
    });
  });
  const first = await new Promise((resolve) => {
    createInterface({ input: cluster.stdout }).once('line', resolve);
  });
  assert.match(first, /^listening on http:\/\/127\.0\.0\.1:[0-9]+$/, said.join('\n'));
  base = first.slice('listening on '.length);
  dir = await where;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  try {
    execFileSync('tmux', [...TMUX, 'kill-server'], { stdio: 'ignore' });
  } catch {
    // no tmux server was started
  }
  if (cluster) {
    const gone = new Promise((resolve) => cluster.once('exit', resolve));
    cluster.kill('SIGTERM');
    await gone;
  }
});

function query(sql) {
  return execFileSync('psql', ['-qAt', `postgresql://novaroute@/novaroute?host=${dir}/db&port=5432`,
                               '-c', sql], { encoding: 'utf8' }).trim();
}
const nodeLog = (n) => readFileSync(join(dir, `node${n}.log`), 'utf8');
const nodePid = (n) => Number(readFileSync(join(dir, `node${n}.pid`), 'utf8'));

// The server holding the room's lease: 1 to 3, 0 for none.
function owner(id) {
  const holder = query(`SELECT owner FROM novaroute_rooms WHERE id = '${id}'`);
  for (let n = 1; n <= 3; n += 1) {
    if (holder && nodeLog(n).includes(`holds its rooms as ${holder}\n`)) {
      return n;
    }
  }
  return 0;
}

// A seat played by a page or by a terminal, read as the game's rows.
async function pageSeat(url) {
  const player = await openLink(browser, url);
  return {
    kind: 'page',
    async rows() {
      return (await readScreen(player).catch(() => ({ text: [] }))).text
        .map((row) => row.trimEnd());
    },
    async connected() {
      return player.page.evaluate(() => document.getElementById('room')?.dataset.connected
        === 'yes');
    },
    async bar() {
      return player.page.evaluate(() => document.getElementById('room')?.textContent ?? '');
    },
    type: (text) => typeScript(player, text),
    errors: player.errors,
  };
}

let terminals = 0;
function terminalSeat(url) {
  terminals += 1;
  const name = `seat${terminals}`;
  execFileSync('tmux', [...TMUX, 'new-session', '-d', '-s', name, '-x', '80', '-y', '25',
                        'env', 'TERM=tmux-256color', 'LANG=C.UTF-8', GAME, '--join', url]);
  const capture = () => execFileSync('tmux', [...TMUX, 'capture-pane', '-p', '-t', name],
                                     { encoding: 'utf8' }).split('\n');
  return {
    kind: 'terminal',
    // The game at the left of its 80 x 25, its panel beside it.
    async rows() {
      return capture().slice(0, 25).map((row) => row.slice(0, 40).trimEnd());
    },
    async connected() {
      return capture().some((row) => row.includes('Link: connected'));
    },
    async bar() {
      return capture().map((row) => row.slice(40)).join('\n');
    },
    async type(text) {
      for (const part of text.split(/(\r)/)) {
        if (part === '\r') {
          execFileSync('tmux', [...TMUX, 'send-keys', '-t', name, 'Enter']);
        } else if (part) {
          execFileSync('tmux', [...TMUX, 'send-keys', '-t', name, '-l', part]);
        }
      }
    },
    errors: [],
  };
}

// The game's screen as a page shows it, up to its last non-blank row.
const shown = (rows) => {
  const kept = [...rows];
  while (kept.length && !kept[kept.length - 1]) {
    kept.pop();
  }
  return kept.join('\n');
};

async function waitFor(what, holds, timeout = 30000) {
  const until = Date.now() + timeout;
  for (;;) {
    if (await holds()) {
      return;
    }
    assert.ok(Date.now() < until, `gave up waiting for ${what}`);
    await pause(100);
  }
}

describe('the cluster', () => {
  it('brings every page and terminal back to its game after each fault', async () => {
    const rooms = [];
    for (const kinds of [['page', 'page'], ['page', 'terminal'], ['terminal', 'page']]) {
      const made = await makeRoom(base, 2);
      const id = /\/room\/([0-9a-f]+)\//.exec(made.seats[0])[1];
      const seats = [];
      for (const [k, kind] of kinds.entries()) {
        seats.push(kind === 'page' ? await pageSeat(made.seats[k]) : terminalSeat(made.seats[k]));
      }
      rooms.push({ id, seats });
    }
    const everyone = rooms.flatMap((room) => room.seats);
    const reference = rooms[0].seats[0];
    // Every client of every room shows `pattern`, then the very screen of
    // the first page.
    async function allShow(pattern, what) {
      await waitFor(`${what}: ${pattern}`, async () => {
        for (const seat of everyone) {
          if (!pattern.test((await seat.rows()).join('\n'))) {
            return false;
          }
        }
        return true;
      });
      const screen = shown(await reference.rows());
      let differs = '';
      await waitFor(`${what}: one screen everywhere`, async () => {
        for (const seat of everyone) {
          const other = shown(await seat.rows());
          if (other !== screen) {
            differs = `\n${screen}\n--- and at a ${seat.kind}:\n${other}`;
            return false;
          }
        }
        return true;
      }, 10000).catch((error) => {
        error.message += differs;
        throw error;
      });
      return screen;
    }
    // Each room's seat whose move it is: the same in every room.
    let mover = 0;
    const move = async (keys) => {
      for (const room of rooms) {
        await room.seats[mover - 1].type(keys);
      }
    };

    await allShow(/PLAYER {2}1 WHAT IS YOUR NAME\?/, 'the first name');
    for (const room of rooms) {
      await room.seats[0].type('ANN\r');
    }
    await allShow(/PLAYER {2}2 WHAT IS YOUR NAME\?/, 'the second name');
    for (const room of rooms) {
      await room.seats[1].type('BOB\r');
    }
    const first = await allShow(/WHAT IS YOUR MOVE\?/, 'the first move');
    mover = /ANN M=MAP/.test(first) ? 1 : 2;
    await move('T\r');
    const lines = () => query('SELECT count(*) FROM novaroute_lines');

    // A server killed: its rooms' clients come back elsewhere to the
    // screen they had, and play on.
    let before = await allShow(/NET WORTH/, 'before the kill');
    const killed = owner(rooms[0].id);
    assert.ok(killed > 0);
    process.kill(nodePid(killed), 'SIGKILL');
    await waitFor('the killed server\'s room elsewhere', () => ![0, killed].includes(owner(rooms[0].id)));
    await waitFor('every client connected again', async () => {
      for (const seat of everyone) {
        if (!(await seat.connected())) {
          return false;
        }
      }
      return true;
    });
    assert.equal(await allShow(/NET WORTH/, 'after the kill'), before);
    await move('M\r');
    before = await allShow(/MAP OF THE GALAXY/, 'played on after the kill');

    // A server frozen past its leases: its rooms play elsewhere, and
    // thawed it adds nothing.
    const frozen = owner(rooms[1].id);
    assert.ok(frozen > 0 && frozen !== killed);
    const moved = rooms.filter((room) => owner(room.id) === frozen);
    process.kill(nodePid(frozen), 'SIGSTOP');
    try {
      await waitFor('the frozen server\'s rooms elsewhere',
                    () => moved.every((room) => ![0, frozen].includes(owner(room.id))));
      assert.equal(await allShow(/MAP OF THE GALAXY/, 'while frozen'), before);
      await move('T\r');
      before = await allShow(/NET WORTH/, 'played on while frozen');
    } finally {
      process.kill(nodePid(frozen), 'SIGCONT');
    }
    const kept = lines();
    await waitFor('the thawed server letting its rooms go', () => moved.every(
      (room) => nodeLog(frozen).includes(`room ${room.id}: another server plays it now`)), 10000);
    assert.equal(lines(), kept);
    assert.ok(moved.every((room) => ![0, frozen].includes(owner(room.id))));

    // The database away: the answer waits, shown nowhere, and is taken
    // once it is back.
    execFileSync(join(SOURCE, 'cluster', 'postgres.sh'), ['stop', join(dir, 'db')]);
    let up = false;
    try {
      await move('M\r');
      await pause(4000);
      for (const seat of everyone) {
        assert.doesNotMatch((await seat.rows()).join('\n'), /MAP OF THE GALAXY/);
      }
      for (const seat of everyone.filter((s) => s.kind === 'page')) {
        assert.match(await seat.bar(), /cannot keep/);
      }
    } finally {
      execFileSync(join(SOURCE, 'cluster', 'postgres.sh'), ['start-again', join(dir, 'db')]);
      up = true;
    }
    assert.ok(up);
    await allShow(/MAP OF THE GALAXY/, 'after the database came back');
    await move('T\r');
    await allShow(/NET WORTH/, 'played on after the database came back');

    // Every room's record holds the same answers, once each, after the
    // same states of the game (aside from each line's own check and the
    // brackets of keys found without a wait, which depend on how fast a
    // client sent them); each line starts where the one before it ended,
    // so no two servers added to one.
    const records = query("SELECT string_agg(convert_from(lines, 'UTF8'), '' ORDER BY at) " +
                          'FROM novaroute_lines GROUP BY room').split('\n\n')
      .map((record) => record.trim().split('\n').map((line) => line.replace(/^\S+ /, '')
        .replace(/[[\]]/g, '')).join('\n'));
    assert.equal(records.length, rooms.length);
    for (const record of records) {
      assert.equal(record, records[0]);
    }
    assert.deepEqual(records[0].split('\n').filter((line) => /^a /.test(line))
      .map((line) => line.split(' ').slice(3).join(' ')),
                     ['{12:34:56.00}{12:34:56.00}2\\r', 'ANN\\r', 'BOB\\r', 'T\\r', 'M\\r',
                      'T\\r', 'M\\r', 'T\\r']);
    assert.equal(query('SELECT count(*) FROM novaroute_lines l WHERE at > 0 AND NOT EXISTS ' +
                       '(SELECT 1 FROM novaroute_lines p WHERE p.room = l.room AND ' +
                       'p.at + length(p.lines) = l.at)'), '0');
    for (const seat of everyone) {
      assert.deepEqual(seat.errors, []);
    }
  });
});
