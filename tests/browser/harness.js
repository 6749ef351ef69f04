// Shared set-up for the browser tests: Debian's Chromium driven by playwright-core,
// with the page's clock under the test's control.

import { before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';
import { launchChromium } from '../../tools/chromium.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const PAGES_DIR = process.env.TETSUMADO_PAGES_DIR || join(ROOT, 'build', 'pages');
export const TRAIN_PAGE = join(PAGES_DIR, 'tetsumado.html');

// The train page's modules bundled from the sources into one script that sets window[name]
// to what `exports` exports (paths relative to pages/train/src), for tests that call the
// page's own functions inside the page.
export async function bundledModules(exports, name) {
  const result = await esbuild.build({
    stdin: { contents: exports, resolveDir: join(ROOT, 'pages', 'train', 'src'), loader: 'js' },
    bundle: true,
    format: 'iife',
    globalName: name,
    target: 'es2020',
    charset: 'utf8',
    write: false,
    logLevel: 'silent',
  });
  return result.outputFiles[0].text;
}

// One browser per test file; playwright gives each launch a fresh, temporary profile.
export async function launch() {
  if (!existsSync(TRAIN_PAGE)) throw new Error(`${TRAIN_PAGE} is missing: build the pages first`);
  return launchChromium();
}

// The test file's browser, called once at the top of the file: launched before its first test,
// closed after its last. setUp(browser), when given, runs once it is up: the test runner runs a
// file's other `before` hooks alongside this one, not after it.
//   chromium.browser              the browser, for openPage, openSettings and the like
//   chromium.withPage(options, fn)  the train page opened in it, as `withPage` below
export function useBrowser(setUp = null) {
  let browser = null;
  before(async () => {
    browser = await launch();
    if (setUp) await setUp(browser);
  });
  after(async () => {
    await browser?.close();
  });
  return {
    get browser() {
      return browser;
    },
    withPage: (options, fn) => withPage(browser, options, fn),
  };
}

// Runs fn(page), then checks that the page raised no error; the page's context is closed
// whatever happens.
export async function usePage(page, fn) {
  try {
    await fn(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
}

// The train page opened with `options` as openPage takes them, and
//   settled  wait until the fonts are in and the text written again with them (default true)
//   script   a script added to the page after that, e.g. from bundledModules
// then used by fn as usePage does.
export async function withPage(browser, { settled = true, script = null, ...options }, fn) {
  const page = await openPage(browser, options);
  await usePage(page, async () => {
    if (settled) await settle(page);
    if (script) await page.addScriptTag({ content: script });
    await fn(page);
  });
}

// Playwright's own limit on any one wait (page loads, waitForFunction, clicks): generous, for a
// busy machine may take long over any of them, yet short of the test's limit, so that a page
// that never comes fails with the wait it hung in.
const WAIT_LIMIT_MS = 5 * 60 * 1000;

// A browser context whose waits are held to WAIT_LIMIT_MS.
export async function newContext(browser, options) {
  const context = await browser.newContext(options);
  context.setDefaultTimeout(WAIT_LIMIT_MS);
  return context;
}

export function pageUrl(query = '') {
  return pathToFileURL(TRAIN_PAGE).href + (query ? `?${query}` : '');
}

// Stands the clocks of every page `context` opens from now on, Date.now() at `time` (epoch ms)
// and performance.now() at 0, from the page's first script until the test moves them with
// page.clock.runFor. Called before the context has a page: in a page already open the clock
// runs in real time between installing and pausing, and on a busy machine it can pass `time`
// before the pause reaches it. Pause first: a new page replays the calls, and counts the real
// time between them as running until it meets the pause.
export async function pauseClockAt(context, time) {
  await context.clock.pauseAt(time);
  await context.clock.install({ time });
}

// Opens the train page with the wall clock standing at `time` (epoch ms) and performance.now()
// at 0 until the test moves them with page.clock.runFor, so every timer the page makes is
// under its control.
export async function openPage(browser, { query = '', time = 0, width = 1600, height = 900, dpr = 1, timezoneId = 'UTC' } = {}) {
  const context = await newContext(browser, {
    viewport: { width, height },
    deviceScaleFactor: dpr,
    timezoneId,
  });
  await pauseClockAt(context, time);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await page.goto(pageUrl(query));
  // What the tests count from: both clocks where they were stood, whatever time the load took.
  assert.deepEqual(await page.evaluate(() => [Date.now(), performance.now()]), [time, 0], 'the clocks at load');
  page.errors = errors;
  return page;
}

// Moves the page's clock on to `time` (epoch ms), firing every timer due on the way.
export async function runTo(page, time) {
  const now = await page.evaluate(() => Date.now());
  if (time < now) throw new Error(`cannot run back from ${now} to ${time}`);
  if (time > now) await page.clock.runFor(time - now);
}

// Waits until the embedded fonts are in and the page has written its text again with them.
export async function settle(page) {
  await page.evaluate(() => document.fonts.ready);
  await page.clock.runFor(100);
}
