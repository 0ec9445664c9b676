// The page's server (make serve, the browser tests, the benchmark): only the
// page's own files, and a malformed request answered, never a crash; a
// port in use said in one line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, it } from 'node:test';

import { SOURCE } from './harness.mjs';

const { servePage } = await import(join(SOURCE, 'web', 'serve.mjs'));

let folder;
let served;
before(async () => {
  folder = mkdtempSync(join(tmpdir(), 'novaroute-serve-'));
  writeFileSync(join(folder, 'index.html'), '<!doctype html>');
  writeFileSync(join(folder, '.hidden.js'), '');
  writeFileSync(join(folder, 'CMakeCache.txt'), '');
  served = await servePage(folder);
});
after(() => {
  served?.server.close();
  rmSync(folder, { recursive: true, force: true });
});

// The status of a GET for `path` sent as it stands, unnormalised.
function status(path) {
  const { port } = served.server.address();
  return new Promise((done, fail) => {
    const sent = request({ host: '127.0.0.1', port, path }, (response) => {
      response.resume();
      done(response.statusCode);
    });
    sent.setTimeout(5000, () => sent.destroy(new Error(`no answer to ${path}`)));
    sent.on('error', fail).end();
  });
}

it('answers each request and stays up after malformed ones', async () => {
  const kCases = [
    ['/%', 400],               // a lone escape: decodeURIComponent throws
    ['/%E0%A4%A', 400],        // a cut-off UTF-8 sequence
    ['/index.html%', 400],
    ['/', 200],
    ['/index.html', 200],
    ['/%69ndex.html', 200],    // an escaped letter is still the file
    ['/missing.html', 404],
    ['/..%2fCMakeCache.txt', 404],  // no way out of the folder
    ['/CMakeCache.txt', 404],       // nor to files that are not the page's
    ['/.hidden.js', 404],
  ];
  for (const [path, want] of kCases) {
    assert.equal(await status(path), want, path);
  }
  assert.equal(await status('/'), 200, 'still serving');
});

it('says in one line that a port is in use or is no port', () => {
  const { port } = served.server.address();
  const cases = [
    [String(port), /^serve: port [0-9]+ is in use; choose another with make serve PORT=N$/],
    ['80x', /^serve: 80x is not a port \(0 to 65535\)$/],
  ];
  for (const [asked, want] of cases) {
    const run = spawnSync(process.execPath, [join(SOURCE, 'web', 'serve.mjs'), folder, asked],
                          { encoding: 'utf8', timeout: 10000 });
    assert.notEqual(run.status, 0, asked);
    assert.match(run.stderr.trimEnd(), want, asked);
    assert.equal(run.stderr.trimEnd().split('\n').length, 1, run.stderr);
  }
});
