// The README's pictures: the screenshot script still renders both pages from the built files,
// the train page with every body screen.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { PAGES_DIR } from './harness.js';

const SCRIPT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', 'tools', 'screenshots', 'shoot.js');

function pngSize(file) {
  const png = readFileSync(file);
  assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG', file);
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

test('the screenshot script renders the train page, each body screen and the settings page', async () => {
  const out = mkdtempSync(join(tmpdir(), 'tetsumado-shots-'));
  try {
    // However long a loaded machine takes: the test runner's limit is there for a script that hangs.
    await promisify(execFile)(process.execPath, [SCRIPT, '--pages-dir', PAGES_DIR, '--out-dir', out]);
    assert.deepEqual(pngSize(join(out, 'train.png')), [1280, 720]);
    assert.deepEqual(pngSize(join(out, 'train-wide.png')), [1920, 360]);
    for (const screen of ['arc', 'loop', 'plat', 'xfer', 'info']) {
      assert.deepEqual(pngSize(join(out, `screen-${screen}.png`)), [1280, 720], screen);
    }
    assert.deepEqual(pngSize(join(out, 'settings.png')), [584, 801]);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});
