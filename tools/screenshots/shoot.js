// Renders the two pages in headless Chromium into docs/screenshots/ for the README,
// at a fixed moment of the journey, so that a run changes a picture only when a page changed.
//
//   node tools/screenshots/shoot.js [--pages-dir build/pages] [--out-dir docs/screenshots]
//
// The pages must be built first (node tools/pages/build.js).

import { existsSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

// 09:23:45 in Tokyo on a weekday morning.
const MOMENT = Date.parse('2026-04-01T09:23:45+09:00');

const SHOTS = [
  { file: 'train.png', page: 'tetsumado.html', query: '', viewport: { width: 1280, height: 720 } },
  { file: 'train-wide.png', page: 'tetsumado.html', query: 'cars=3&carset=1,6,11', viewport: { width: 1920, height: 360 } },
  // The settings dialog's client area at 96 DPI.
  { file: 'settings.png', page: 'settings.html', query: 'dim=15', viewport: { width: 584, height: 801 } },
];

const ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--hide-scrollbars',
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

// The clock stands still at MOMENT in the page and in its preview frame; every frame
// waits for its fonts and then ticks once, so all text is drawn with the embedded faces.
async function render(browser, shot, pagesDir, outDir) {
  const context = await browser.newContext({ viewport: shot.viewport, deviceScaleFactor: 1, timezoneId: 'Asia/Tokyo' });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err));
  await page.clock.install({ time: MOMENT - 1000 });
  await page.clock.pauseAt(MOMENT);
  const url = pathToFileURL(join(pagesDir, shot.page)).href + (shot.query ? `?${shot.query}` : '');
  await page.goto(url);
  for (const frame of page.frames()) await frame.evaluate(() => document.fonts.ready.then(() => undefined));
  await page.clock.runFor(200);
  await page.screenshot({ path: join(outDir, shot.file), animations: 'disabled' });
  await context.close();
  if (errors.length) throw new Error(`${shot.page}: ${errors[0].message}`);
}

async function main() {
  const { pagesDir, outDir } = options(process.argv.slice(2));
  for (const name of new Set(SHOTS.map((s) => s.page))) {
    if (!existsSync(join(pagesDir, name))) throw new Error(`${join(pagesDir, name)} is missing: build the pages first`);
  }
  mkdirSync(outDir, { recursive: true });
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ARGS });
  try {
    for (const shot of SHOTS) {
      await render(browser, shot, pagesDir, outDir);
      console.log(`wrote ${join(outDir, shot.file)}`);
    }
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(`shoot.js: ${err.message}`);
  process.exit(1);
});
