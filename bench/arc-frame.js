// Main-thread cost of the arc map's per-frame step in headless Chromium.
//
// One window with three arc-map panels (screen=arcE, cars=3, 1920 x 1080), the real
// display-frame loop and real time, measured with the DevTools Performance metrics
// (thread ticks) over a window of seconds, median of several repetitions. Modes:
//   changed  the page as built: each frame draws only what changed since the last one
//   none     the same window on a screen without an arc map (screen=xfer), for scale
// Each mode runs with the train standing and with the train running.
//
//   node tools/pages/build.js --out-dir build/pages && node bench/arc-frame.js [seconds] [reps]

import { launchChromium } from '../tools/chromium.js';
import { shiftWallClock } from './wall-clock.js';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { LOOPS } from '../pages/train/src/clock.js';
import { countWrites } from './page/measure.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const PAGE = join(process.env.TETSUMADO_PAGES_DIR || join(ROOT, 'build', 'pages'), 'tetsumado.html');
const SECONDS = Number(process.argv[2] || 8);
const REPS = Number(process.argv[3] || 3);

const shinjuku = LOOPS[0].legs.find((l) => l.to === 16);
// Long enough in one phase for every window: Shinjuku's standing time is 35 s, the run to it 75 s.
const STATES = {
  standing: shinjuku.start + shinjuku.travel + 1000,
  running: shinjuku.start + 2000,
};
const MODES = {
  changed: { screen: 'arcE' },
  none: { screen: 'xfer' },
};

async function measure(browser, mode, at) {
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  await page.addInitScript(shiftWallClock, { at });
  await page.goto(`${pathToFileURL(PAGE).href}?cars=3&screen=${mode.screen}`);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(1500);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  await page.evaluate(countWrites);
  await page.evaluate(() => {
    window.benchFrames = 0;
    const count = () => {
      window.benchFrames++;
      requestAnimationFrame(count);
    };
    requestAnimationFrame(count);
  });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const a = await metrics();
  const t0 = Date.now();
  await page.waitForTimeout(SECONDS * 1000);
  const b = await metrics();
  const secs = (Date.now() - t0) / 1000;
  const { writes, frames } = await page.evaluate(() => ({ writes: window.benchWrites, frames: window.benchFrames }));
  await context.close();
  const per = (name, scale = 1000) => ((b[name] - a[name]) * scale) / secs;
  return {
    thread: per('ThreadTime'),
    task: per('TaskDuration'),
    script: per('ScriptDuration'),
    layouts: per('LayoutCount', 1),
    fps: frames / secs,
    threadPerFrame: per('ThreadTime') / Math.max(1, frames / secs),
    writesPerFrame: writes / Math.max(1, frames),
  };
}

const median = (xs) => [...xs].sort((p, q) => p - q)[Math.floor(xs.length / 2)];

const browser = await launchChromium();
console.log(`${SECONDS} s windows, median of ${REPS}; ms of main-thread time per second`);
console.log('state     mode     thread   task  script  layouts/s  frames/s  thread/frame  writes/frame');
for (const [stateName, at] of Object.entries(STATES)) {
  for (const [modeName, mode] of Object.entries(MODES)) {
    const runs = [];
    for (let r = 0; r < REPS; r++) runs.push(await measure(browser, mode, at));
    const m = (k) => median(runs.map((x) => x[k]));
    console.log(
      `${stateName.padEnd(9)} ${modeName.padEnd(8)} ${m('thread').toFixed(1).padStart(6)} ${m('task').toFixed(1).padStart(6)} ` +
        `${m('script').toFixed(1).padStart(7)} ${m('layouts').toFixed(1).padStart(10)} ${m('fps').toFixed(1).padStart(9)} ` +
        `${m('threadPerFrame').toFixed(2).padStart(13)} ${m('writesPerFrame').toFixed(2).padStart(13)}`
    );
  }
}
await browser.close();
