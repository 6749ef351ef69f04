// Renders the two pages in headless Chromium into docs/screenshots/ for the README, at
// fixed moments of the journey (the train running in to Shinjuku on a weekday morning),
// so that a run changes a picture only when a page changed.
//
//   node tools/screenshots/shoot.js [--pages-dir build/pages] [--out-dir docs/screenshots]
//
// The pages must be built first (node tools/pages/build.js). Both of a page's clocks, the
// monotonic one that moves the arc map's arrow and green sweep included, stand still from its
// first script; two runs may still differ by one level of colour within a raster tile.

import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launchChromium } from '../chromium.js';
import { LOOPS, CYCLE, getState } from '../../pages/train/src/clock.js';
import { beat, KANJI, KANA, ENGLISH } from '../../pages/train/src/header.js';
import { typeFor } from '../../pages/train/src/rotation.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

const SHINJUKU = 16;
// The first inner-loop run in to Shinjuku from 09:00 in Tokyo on 1 April 2026.
const RUN = (() => {
  const base = Date.parse('2026-04-01T09:00:00+09:00');
  const leg = LOOPS[0].legs.find((l) => l.to === SHINJUKU);
  let t = base - (base % CYCLE) + leg.start;
  if (t < base) t += CYCLE;
  return { start: t, arrival: t + leg.travel };
})();

// The first whole second at or after t in language beat lp that satisfies ok.
function momentFrom(t, lp, ok = () => true) {
  let m = Math.ceil(t / 1000) * 1000;
  while (beat(m) !== lp || !ok(m)) m += 1000;
  return m;
}

const WIDE = { width: 1920, height: 360 };
const PANEL = { width: 1280, height: 720 };

// Every picture: file, page, query, window size and the moment it shows.
const SHOTS = [
  // One panel as a window shows it, the rotation choosing the arc map.
  {
    file: 'train.png',
    page: 'tetsumado.html',
    query: '',
    viewport: PANEL,
    time: momentFrom(RUN.start + 10000, KANJI, (t) => typeFor(getState(t), t, 0) === 'arc'),
  },
  // Three panels standing at Shinjuku: three different screens at once.
  {
    file: 'train-wide.png',
    page: 'tetsumado.html',
    query: 'cars=3&carset=1,6,11',
    viewport: WIDE,
    time: momentFrom(RUN.arrival + 2000, KANJI),
  },
  // Each body screen on its own, the header in each of its three languages.
  { file: 'screen-arc.png', page: 'tetsumado.html', query: 'screen=arcE', viewport: PANEL, time: momentFrom(RUN.start + 10000, ENGLISH) },
  { file: 'screen-loop.png', page: 'tetsumado.html', query: 'screen=loop', viewport: PANEL, time: momentFrom(RUN.start + 10000, KANA) },
  { file: 'screen-plat.png', page: 'tetsumado.html', query: 'screen=plat&car=4', viewport: PANEL, time: momentFrom(RUN.arrival - 20000, KANJI) },
  { file: 'screen-xfer.png', page: 'tetsumado.html', query: 'screen=xfer', viewport: PANEL, time: momentFrom(RUN.arrival + 1000, ENGLISH) },
  { file: 'screen-info.png', page: 'tetsumado.html', query: 'screen=info', viewport: PANEL, time: momentFrom(RUN.start + 10000, KANA) },
  // The settings dialog's client area at 96 DPI.
  { file: 'settings.png', page: 'settings.html', query: 'dim=15', viewport: { width: 584, height: 801 }, time: RUN.start },
];

function options(argv) {
  const opts = { pagesDir: join(ROOT, 'build', 'pages'), outDir: join(ROOT, 'docs', 'screenshots') };
  for (let i = 0; i < argv.length; i += 2) {
    if (argv[i] === '--pages-dir' && argv[i + 1]) opts.pagesDir = resolve(argv[i + 1]);
    else if (argv[i] === '--out-dir' && argv[i + 1]) opts.outDir = resolve(argv[i + 1]);
    else throw new Error('usage: shoot.js [--pages-dir DIR] [--out-dir DIR]');
  }
  return opts;
}

// The clock stands still at the shot's moment in the page and in its preview frame; every
// frame waits for its fonts and then ticks, so all text is drawn with the embedded faces.
// Style animations (the platform's doors) are shown at their end.
async function render(browser, shot, pagesDir, outDir) {
  const context = await browser.newContext({ viewport: shot.viewport, deviceScaleFactor: 1, timezoneId: 'Asia/Tokyo' });
  // Loads and waits may take long on a busy machine: minutes, not Playwright's 30 s.
  context.setDefaultTimeout(5 * 60 * 1000);
  // Before the first page, pause first: each page replays these calls, and counts the real time
  // between them as running until it meets the pause.
  await context.clock.pauseAt(shot.time);
  await context.clock.install({ time: shot.time });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  const url = pathToFileURL(join(pagesDir, shot.page)).href + (shot.query ? `?${shot.query}` : '');
  await page.goto(url);
  for (const frame of page.frames()) await frame.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.clock.runFor(200);
  await page.screenshot({ path: join(outDir, shot.file), animations: 'disabled' });
  await context.close();
  if (errors.length) throw new Error(`${shot.file}: ${errors[0].message}`);
}

async function main() {
  const { pagesDir, outDir } = options(process.argv.slice(2));
  for (const name of new Set(SHOTS.map((s) => s.page))) {
    if (!existsSync(join(pagesDir, name))) throw new Error(`${join(pagesDir, name)} is missing: build the pages first`);
  }
  mkdirSync(outDir, { recursive: true });
  const browser = await launchChromium(['--hide-scrollbars']);
  try {
    for (const shot of SHOTS) {
      await render(browser, shot, pagesDir, outDir);
      const st = getState(shot.time);
      console.log(`wrote ${join(outDir, shot.file)} (${new Date(shot.time).toISOString()}, ${st.phase})`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(`shoot.js: ${err.message}`);
  process.exit(1);
});
