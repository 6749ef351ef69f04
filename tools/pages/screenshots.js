// Renders the built train page at a fixed moment, a two-panel window in each language beat.
//
//   node tools/pages/screenshots.js [OUT_DIR]        (default docs/screenshots)
//
// Uses Debian's Chromium through playwright-core; the page's clock is fixed, so the
// pictures are the same on every run. Build the pages first.

import { mkdirSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';
import { ROOT } from './build.js';
import { LOOPS, getState } from '../../pages/train/src/clock.js';
import { beat } from '../../pages/train/src/header.js';

const PAGE = join(process.env.TETSUMADO_PAGES_DIR || join(ROOT, 'build', 'pages'), 'tetsumado.html');
const BEATS = ['kanji', 'kana', 'english'];

// A weekday morning in Tokyo, the train running in to Shinjuku on the inner loop.
function moment() {
  const leg = LOOPS[0].legs.find((l) => l.to === 16);
  const base = Date.UTC(2025, 3, 14, 0, 0, 0); // 09:00 in Tokyo
  let t = base - (base % (LOOPS[0].len + LOOPS[1].len)) + leg.start + 20000;
  while (t < base) t += LOOPS[0].len + LOOPS[1].len;
  return t;
}

async function main() {
  const outDir = resolve(process.argv[2] || join(ROOT, 'docs', 'screenshots'));
  if (!existsSync(PAGE)) throw new Error(`${PAGE} is missing: build the pages first`);
  mkdirSync(outDir, { recursive: true });
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const start = moment();
    for (let lp = 0; lp < 3; lp++) {
      let t = start;
      while (beat(t) !== lp) t += 1000;
      const context = await browser.newContext({
        viewport: { width: 1600, height: 450 },
        deviceScaleFactor: 2,
        timezoneId: 'Asia/Tokyo',
      });
      const page = await context.newPage();
      await page.clock.install({ time: t - 1000 });
      await page.clock.pauseAt(t);
      await page.goto(`${pathToFileURL(PAGE).href}?carset=1,11`);
      await page.evaluate(() => document.fonts.ready);
      await page.clock.runFor(100);
      const file = join(outDir, `${BEATS[lp]}.png`);
      await page.screenshot({ path: file });
      console.log(`${file}: ${new Date(t).toISOString()} ${getState(t).phase}`);
      await context.close();
    }
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(`screenshots.js: ${err.message}`);
  process.exit(1);
});
