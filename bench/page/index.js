// What the train page costs a resting machine, in headless Chromium without a GPU, on the
// real clock: windows of 1, 3 and 6 panels, each showing the normal rotation, only the arc
// map (the per-frame worst case), only the transfer screen (static: the cost of the tick
// alone) or the arc map while the page is hidden, next to floor pages measured by the same
// code in the same run:
//   F_idle  a black page that does nothing
//   F_tick  a black page whose 100 ms interval writes an attribute that changes nothing drawn
//   F_anim  F_tick plus, per panel, one 80 x 70 box gliding back and forth by a CSS transform
//           animation: the cheapest picture that always has something moving on each panel
//   F_raf   a page with an empty display-frame loop
// Every figure is also printed as a ratio to the floors, which survives a noisy machine.
//
//   node bench/page                 quick look: 10 s windows, 1 repetition
//   node bench/page --full          30 s windows (the rotation 64 s), median of 3
//   node bench/page --panels 3 --modes arc,anim --seconds 20 --reps 5 --threads
//
// Build the page first: node tools/pages/build.js --out-dir build/pages

import { launchChromium } from '../../tools/chromium.js';
import { shiftWallClock } from '../wall-clock.js';
import { mkdtempSync, readFileSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';
import { LOOPS } from '../../pages/train/src/clock.js';
import { processCpu, pageBytes, countWrites } from './measure.js';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const PAGE = join(process.env.TETSUMADO_PAGES_DIR || join(ROOT, 'build', 'pages'), 'tetsumado.html');

const { values: opt } = parseArgs({
  options: {
    full: { type: 'boolean', default: false },
    seconds: { type: 'string' },
    'rotation-seconds': { type: 'string' },
    reps: { type: 'string' },
    panels: { type: 'string', default: '1,3,6' },
    modes: { type: 'string', default: 'idle,tick,anim,raf,xfer,arc,rotation,hidden' },
    'panel-size': { type: 'string', default: '1280x720' },
    at: { type: 'string' },
    warmup: { type: 'string', default: '2' },
    threads: { type: 'boolean', default: false },
  },
});

const SECONDS = Number(opt.seconds ?? (opt.full ? 30 : 10));
const ROTATION_SECONDS = Number(opt['rotation-seconds'] ?? (opt.full ? 64 : SECONDS));
const REPS = Number(opt.reps ?? (opt.full ? 3 : 1));
const PANELS = opt.panels.split(',').map(Number);
const [PANEL_W, PANEL_H] = opt['panel-size'].split('x').map(Number);
const WARMUP_MS = Number(opt.warmup) * 1000;

// The page's wall clock starts at the same moment of the timetable in every run: 2 s into
// the 75 s run to Shinjuku, so the arrow glides (the arc map's heavier phase) and a 64 s
// window sees both the "next" and the "soon" screens.
const toShinjuku = LOOPS[0].legs.find((l) => l.to === 16);
const AT = Number(opt.at ?? toShinjuku.start + 2000);

const FLOOR_IDLE = `<!doctype html><meta charset="utf-8"><title>F_idle</title>
<body style="margin:0;background:#000">`;
const TICK_SCRIPT = `let n = 0; setInterval(() => document.body.setAttribute('data-tick', n++), 100);`;
const FLOOR_TICK = `<!doctype html><meta charset="utf-8"><title>F_tick</title>
<body style="margin:0;background:#000"><script>${TICK_SCRIPT}</script>`;
// One gliding box per panel; the panels share the window's width as the train page's do.
const floorAnim = (panels) => `<!doctype html><meta charset="utf-8"><title>F_anim</title>
<style>
  body { margin: 0; background: #000; display: flex; height: 100vh; }
  .panel { flex: 1; position: relative; }
  .box { position: absolute; left: 10%; top: 45%; width: 80px; height: 70px; background: #a8121a;
         will-change: transform; animation: glide 1.8s ease-in-out infinite alternate; }
  @keyframes glide { to { transform: translateX(400px); } }
</style>
<body>${'<div class="panel"><div class="box"></div></div>'.repeat(panels)}<script>${TICK_SCRIPT}</script>`;
const FLOOR_RAF = `<!doctype html><meta charset="utf-8"><title>F_raf</title>
<body style="margin:0;background:#000"><script>const f = () => requestAnimationFrame(f); requestAnimationFrame(f);</script>`;

// The page believes it is hidden from the moment this runs: what a hidden tab or a window
// nobody sees tells it. Headless Chromium keeps every page visible, and here it goes on
// making display frames, so this measures what the page itself still does.
function hidePage() {
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
  document.dispatchEvent(new Event('visibilitychange'));
}

const MODES = {
  idle: { label: 'F_idle', floor: true, file: () => 'idle.html' },
  tick: { label: 'F_tick', floor: true, file: () => 'tick.html' },
  anim: { label: 'F_anim', floor: true, file: (panels) => `anim-${panels}.html` },
  raf: { label: 'F_raf', floor: true, file: () => 'raf.html' },
  xfer: { label: 'screen=xfer', query: 'screen=xfer' },
  arc: { label: 'screen=arc', query: 'screen=arc' },
  rotation: { label: 'rotation', query: '' },
  hidden: { label: 'arc, hidden', query: 'screen=arc', hidden: true },
};
const MODE_NAMES = opt.modes.split(',');
for (const m of MODE_NAMES) if (!MODES[m]) throw new Error(`unknown mode ${m}: one of ${Object.keys(MODES).join(', ')}`);

// Marks the first display frame at which the page is complete: embedded fonts loaded, every
// panel's header named and its body written again after the fonts arrived (the page rewrites
// measured text once they are in). Milliseconds from the start of navigation.
function watchFirstFrame() {
  window.benchFirstFrame = null;
  let fontsAt = null;
  const rewritten = new Set();
  const observer = new MutationObserver((records) => {
    if (fontsAt === null) return;
    for (const r of records) if (r.target.classList && r.target.classList.contains('bd')) rewritten.add(r.target);
  });
  // Both are set up before the page's own script, so this promise step runs before the
  // page's, and the rewrite it causes is seen whenever the fonts come.
  observer.observe(document, { subtree: true, childList: true });
  document.fonts.ready.then(() => (fontsAt = performance.now()));
  const look = () => {
    const panels = [...document.querySelectorAll('.car')];
    const done =
      fontsAt !== null &&
      panels.length > 0 &&
      panels.every((p) => p.querySelector('.nm')?.childNodes.length && rewritten.has(p.querySelector('.bd')));
    if (done) {
      window.benchFirstFrame = performance.now();
      observer.disconnect();
    } else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function measure(mode, panels, floorDir) {
  const browser = await launchChromium();
  try {
    const context = await browser.newContext({ viewport: { width: PANEL_W * panels, height: PANEL_H } });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    let url;
    if (mode.floor) url = pathToFileURL(join(floorDir, mode.file(panels))).href;
    else {
      await page.addInitScript(shiftWallClock, { at: AT });
      await page.addInitScript(watchFirstFrame);
      url = `${pathToFileURL(PAGE).href}?cars=${panels}${mode.query ? `&${mode.query}` : ''}`;
    }
    await page.goto(url);
    let firstFrame = null;
    if (!mode.floor) {
      await page.waitForFunction(() => window.benchFirstFrame !== null, null, { timeout: 120000 });
      firstFrame = await page.evaluate(() => window.benchFirstFrame);
    }
    if (mode.hidden) await page.evaluate(hidePage);
    await page.waitForTimeout(WARMUP_MS);

    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
    const browserCdp = await browser.newBrowserCDPSession();
    await page.evaluate(countWrites);
    const metrics = async () =>
      Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const secondsFor = mode.label === 'rotation' ? ROTATION_SECONDS : SECONDS;

    const m0 = await metrics();
    const p0 = await processCpu(browserCdp);
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, secondsFor * 1000));
    const m1 = await metrics();
    const p1 = await processCpu(browserCdp);
    const secs = Number(process.hrtime.bigint() - t0) / 1e9;
    const writes = await page.evaluate(() => window.benchWrites);
    if (errors.length) throw new Error(`page error: ${errors[0]}`);

    const per = (name, scale = 1000) => ((m1[name] - m0[name]) * scale) / secs;
    const cpu = (type) => ((p1.byType[type] ?? 0) - (p0.byType[type] ?? 0)) / secs;
    const threads = {};
    for (const [name, ms] of Object.entries(p1.threads)) threads[name] = (ms - (p0.threads[name] ?? 0)) / secs;
    return {
      task: per('TaskDuration'),
      script: per('ScriptDuration'),
      layouts: per('LayoutCount', 1),
      recalcs: per('RecalcStyleCount', 1),
      writes: writes / secs,
      renderer: cpu('renderer'),
      gpu: cpu('gpu'),
      total: cpu('renderer') + cpu('gpu'),
      firstFrame,
      threads,
    };
  } finally {
    await browser.close();
  }
}

const median = (xs) => {
  const s = xs.filter((x) => x !== null).sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : null;
};

function fmt(v, digits = 1, width = 8) {
  return (v === null || Number.isNaN(v) ? '-' : v.toFixed(digits)).padStart(width);
}

async function main() {
  if (!existsSync(PAGE)) throw new Error(`${PAGE} is missing: node tools/pages/build.js --out-dir build/pages`);
  const floorDir = mkdtempSync(join(tmpdir(), 'tetsumado-bench-'));
  writeFileSync(join(floorDir, 'idle.html'), FLOOR_IDLE);
  writeFileSync(join(floorDir, 'tick.html'), FLOOR_TICK);
  for (const n of PANELS) writeFileSync(join(floorDir, `anim-${n}.html`), floorAnim(n));
  writeFileSync(join(floorDir, 'raf.html'), FLOOR_RAF);

  const bytes = pageBytes(readFileSync(PAGE, 'utf8'));
  console.log(
    `page ${PAGE}: ${bytes.total} bytes, fonts ${bytes.fonts} bytes (${((100 * bytes.fonts) / bytes.total).toFixed(1)} %)`,
  );
  console.log(
    `windows of ${PANEL_W} x ${PANEL_H} per panel; ${SECONDS} s windows (rotation ${ROTATION_SECONDS} s), ` +
      `median of ${REPS}; wall clock from ${new Date(AT).toISOString()} on; ms of CPU per second`,
  );

  // Repetitions run round the whole set, so a busy spell of the machine is shared out.
  const runs = {};
  try {
    for (let r = 0; r < REPS; r++) {
      for (const n of PANELS) {
        for (const name of MODE_NAMES) {
          const res = await measure(MODES[name], n, floorDir);
          (runs[`${n}/${name}`] ??= []).push(res);
          process.stderr.write(`  rep ${r + 1} ${n} panels ${MODES[name].label}: ${res.total.toFixed(1)} ms/s\n`);
        }
      }
    }
  } finally {
    rmSync(floorDir, { recursive: true, force: true });
  }

  const cols = ['task', 'script', 'layouts', 'recalcs', 'writes', 'renderer', 'gpu', 'total'];
  console.log(
    '\npanels  mode          task/s  script/s layouts/s recalcs/s writes/s renderer     gpu   r+gpu  ×F_idle  ×F_tick  ×F_anim  first frame ms',
  );
  const table = {};
  for (const n of PANELS) {
    for (const name of MODE_NAMES) {
      const rs = runs[`${n}/${name}`];
      const row = Object.fromEntries(cols.map((c) => [c, median(rs.map((x) => x[c]))]));
      row.firstFrame = median(rs.map((x) => x.firstFrame));
      table[`${n}/${name}`] = row;
    }
    const floorOf = (name) => table[`${n}/${name}`]?.total ?? null;
    const ratio = (v, floor) => (floor ? v / floor : null);
    for (const name of MODE_NAMES) {
      const row = table[`${n}/${name}`];
      console.log(
        `${String(n).padStart(6)}  ${MODES[name].label.padEnd(12)}` +
          `${fmt(row.task)}${fmt(row.script, 1, 10)}${fmt(row.layouts, 1, 10)}${fmt(row.recalcs, 1, 10)}` +
          `${fmt(row.writes, 1, 9)}${fmt(row.renderer, 1, 9)}${fmt(row.gpu)}${fmt(row.total)}` +
          `${fmt(ratio(row.total, floorOf('idle')), 2, 9)}${fmt(ratio(row.total, floorOf('tick')), 2, 9)}` +
          `${fmt(ratio(row.total, floorOf('anim')), 2, 9)}${fmt(row.firstFrame, 0, 15)}`,
      );
    }
  }

  if (opt.threads) {
    console.log('\nwhere the CPU goes, ms/s by process kind and thread name (medians; threads under 1 ms/s left out):');
    for (const n of PANELS) {
      for (const name of MODE_NAMES) {
        const rs = runs[`${n}/${name}`];
        const names = [...new Set(rs.flatMap((x) => Object.keys(x.threads)))].sort();
        const parts = names
          .map((t) => [t, median(rs.map((x) => x.threads[t] ?? 0))])
          .filter(([, v]) => v >= 1)
          .map(([t, v]) => `${t} ${v.toFixed(1)}`);
        console.log(`${String(n).padStart(6)}  ${MODES[name].label.padEnd(12)}  ${parts.join(', ')}`);
      }
    }
  }

  // The budgets, read off the table (printed, never asserted).
  const budget = (what, value, limit) =>
    console.log(
      `  ${what.padEnd(52)} ${value === null ? '   -' : value.toFixed(2).padStart(5)} × (budget ${limit})` +
        (value === null ? '' : value <= limit ? '  met' : '  NOT met'),
    );
  console.log('\nbudgets (renderer + GPU process, medians):');
  for (const n of PANELS) {
    const t = (name) => table[`${n}/${name}`]?.total ?? null;
    const ratio = (a, b) => (t(a) !== null && t(b) ? t(a) / t(b) : null);
    budget(`${n} panel(s), screen=xfer / F_tick`, ratio('xfer', 'tick'), 2);
    budget(`${n} panel(s), arc map while hidden / F_idle`, ratio('hidden', 'idle'), 1.2);
    if (n === 1) {
      budget('1 panel, screen=arc / F_anim', ratio('arc', 'anim'), 2);
      budget(`1 panel, rotation over ${ROTATION_SECONDS} s / F_anim`, ratio('rotation', 'anim'), 0.5);
    }
    if (n === 3) budget('3 panels, screen=arc / F_anim', ratio('arc', 'anim'), 2.5);
  }
}

await main();
