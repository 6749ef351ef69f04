// The train page frozen at one moment and shot in the two engines the hosts carry: Debian's
// Chromium (the engine under WebView2) and WebKitGTK through the Linux host's own web view
// (tests/e2e/linux/view_probe), under an Xvfb of its own. Pictures are raw RGB, 3 bytes a pixel.

import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';
import { TRAIN_PAGE } from './harness.js';
import { pinnedClock } from './pinned-clock.js';

export const WIDTH = 1920;
export const HEIGHT = 1080;
// The page loads this long before the moment it is shot at: fonts in, arc sweep and arrow
// settled, the tick and the drift run as they would have.
const LEAD_MS = 12000;
// Each engine's waits are bounded so that a page that never settles fails rather than hangs.
const WAIT_MS = 120000;

// A copy of the built page whose first script is the pinned clock standing at `at`.
export function frozenPage(folder, name, at) {
  const html = readFileSync(TRAIN_PAGE, 'utf8');
  const clock = `<script>(${pinnedClock})(${at}, ${LEAD_MS});</script>`;
  const head = html.indexOf('<meta charset="utf-8">');
  if (head < 0) throw new Error('the built page has no charset line to put the clock after');
  const end = head + '<meta charset="utf-8">'.length;
  const path = join(folder, `${name}.html`);
  writeFileSync(path, html.slice(0, end) + clock + html.slice(end));
  return pathToFileURL(path).href;
}

// ImageMagick reads any picture into raw RGB.
function rgbOf(path) {
  return execFileSync('convert', [path, '-depth', '8', 'rgb:-'], { maxBuffer: WIDTH * HEIGHT * 4 });
}

// A picture of a page that stands still, taken until two takes in a row agree: on a loaded
// machine an engine may still be putting the last frame together (a layer of it not yet
// composited) when the first take is made.
const TAKES = 6;
async function settledPicture(take) {
  let last = await take();
  for (let k = 1; k < TAKES; k++) {
    const next = await take();
    if (next.equals(last)) return next;
    last = next;
  }
  throw new Error(`the picture still changed after ${TAKES} takes of a page that stands still`);
}

export async function shootChromium(browser, url, png) {
  const context = await browser.newContext({ viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1, timezoneId: 'UTC' });
  try {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(err));
    await page.goto(url);
    try {
      await page.waitForFunction(() => document.documentElement.dataset.still, null, { timeout: WAIT_MS, polling: 50 });
    } catch (err) {
      const stage = await page.evaluate(() => document.documentElement.dataset.stage).catch(() => '?');
      throw new Error(`the page in Chromium stopped at "${stage}": ${err.message}`);
    }
    if (errors.length) throw errors[0];
    return await settledPicture(async () => {
      await page.screenshot({ path: png });
      return rgbOf(png);
    });
  } finally {
    await context.close();
  }
}

// Lines of a child's standard output, each handed to `seen` until it returns true.
function waitForLine(child, what, seen) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    const timer = setTimeout(() => fail(new Error(`timed out waiting for ${what}`)), WAIT_MS);
    const onExit = (code) => fail(new Error(`${what}: the program ended (${code}) first`));
    function fail(err) {
      clearTimeout(timer);
      lines.close();
      child.off('exit', onExit);
      reject(err);
    }
    child.on('exit', onExit);
    lines.on('line', (line) => {
      const value = seen(line);
      if (value === undefined) return;
      clearTimeout(timer);
      lines.close();
      child.off('exit', onExit);
      resolve(value);
    });
  });
}

// An Xvfb with a display number it picks itself, and its end.
export async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-noreset', '-screen', '0', `${WIDTH}x${HEIGHT}x24`], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('Xvfb did not start')), WAIT_MS);
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.endsWith('\n')) {
        clearTimeout(timer);
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb ended (${code})`)));
  });
  return {
    display,
    stop: () =>
      new Promise((resolve) => {
        if (xvfb.exitCode !== null) return resolve();
        xvfb.once('exit', resolve);
        xvfb.kill('SIGTERM');
      }),
  };
}

// A process's state letter and parent from /proc, or null once it is gone.
function processStat(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const [state, parent] = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return { state, parent: Number(parent) };
  } catch {
    return null;
  }
}

// The processes `pid` started: the probe's WebKit web and network processes.
function childrenOf(pid) {
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name) && processStat(name)?.parent === pid)
    .map(Number);
}

// Waits until each of `pids` has ended (gone, or a zombie nobody reaps), for at most WAIT_MS.
async function ended(pids, what) {
  const deadline = Date.now() + WAIT_MS;
  for (;;) {
    const living = pids.filter((pid) => !['Z', 'X', undefined].includes(processStat(pid)?.state));
    if (living.length === 0) return;
    if (Date.now() > deadline) throw new Error(`${what} still running: ${living.join(', ')}`);
    await sleep(50);
  }
}

// The page in the Linux host's web view, in a window that fills the Xvfb screen.
export async function shootWebKit(probe, display, url, png) {
  const profile = mkdtempSync(join(tmpdir(), 'tetsumado-engines-'));
  const env = { PATH: process.env.PATH, DISPLAY: display, HOME: profile, TZ: 'UTC', LANG: 'C.UTF-8' };
  const child = spawn(probe, [url, join(profile, 'profile'), String(WIDTH), String(HEIGHT)], {
    env,
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  try {
    const still = waitForLine(child, 'the page in WebKitGTK to stand still', (line) => (line === 'message:still' ? true : undefined));
    await still;
    return await settledPicture(async () => {
      execFileSync('import', ['-silent', '-display', display, '-window', 'root', png], { env });
      return rgbOf(png);
    });
  } finally {
    // WebKit's own processes outlive the probe for a moment and write into its profile until
    // they end: the profile goes once they have.
    if (child.exitCode === null) {
      const helpers = childrenOf(child.pid);
      const exited = new Promise((resolve) => child.once('exit', resolve));
      child.kill('SIGTERM');
      await exited;
      await ended(helpers, "the probe's WebKit processes");
    }
    rmSync(profile, { recursive: true, force: true });
  }
}
