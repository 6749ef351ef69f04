// The Linux build draws what the Windows build draws: the train page, frozen at chosen
// moments by a clock of the test's own, is shot at 1920 x 1080 in Chromium (the engine under
// WebView2) and in WebKitGTK through the Linux host's own web view settings, and the two
// pictures are compared with the tolerance picture-diff.js states. The moments cover every
// body screen, both loop directions, the three languages of the header, standing and running,
// one and three panels, the 12-hour clock and dim.
//
// Needs the view probe the Linux host's tests build (TETSUMADO_VIEW_PROBE), Xvfb and ImageMagick.
// A failing moment keeps its two pictures and a picture of the differences, and says where.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { useBrowser } from './harness.js';
import { WIDTH, HEIGHT, frozenPage, shootChromium, shootWebKit, startXvfb } from './engines-harness.js';
import { compare, differenceImage, TOLERANCE } from './picture-diff.js';
import { getState, CYCLE, LOOPS } from '../../pages/train/src/clock.js';
import { beat, KANJI, KANA, ENGLISH } from '../../pages/train/src/header.js';

const PROBE = process.env.TETSUMADO_VIEW_PROBE;

// The first moment from 2026 on in the given loop (0 inner, 1 outer) at which the header
// names `station` in `phase` with the language beat `lang`, half-way through the beat and
// with the train in that phase for at least the lead before it, so nothing is mid-change.
const SETTLED_MS = 8000;
function momentOf({ loop, station, phase, lang }) {
  const base = Math.ceil(Date.UTC(2026, 0, 1) / CYCLE) * CYCLE + (loop ? LOOPS[0].len : 0);
  const target = (st) => (st.phase === 'now' ? st.from : st.to);
  for (let t = base + 2000; t < base + LOOPS[loop].len; t += 4000) {
    const st = getState(t);
    const earlier = getState(t - SETTLED_MS);
    if (beat(t) !== lang || st.phase !== phase || target(st) !== station) continue;
    if (earlier.phase !== phase || target(earlier) !== station) continue;
    return t;
  }
  throw new Error(`no moment for ${JSON.stringify({ loop, station, phase, lang })}`);
}

// Stations by index: 神田 1, 秋葉原 2, 上野 4, 大塚 11, 新宿 16, 渋谷 19, 五反田 22, 新橋 28.
const MOMENTS = [
  { name: 'arc map, kanji, inner loop, standing', query: 'screen=arc', loop: 0, station: 1, phase: 'now', lang: KANJI },
  { name: 'arc map in English, outer loop, running', query: 'screen=arcE', loop: 1, station: 16, phase: 'next', lang: ENGLISH },
  { name: 'loop map, kana, 12-hour clock', query: 'screen=loop&clock=12', loop: 0, station: 2, phase: 'soon', lang: KANA },
  { name: 'loop map in English, three-character kanji', query: 'screen=loopE', loop: 1, station: 22, phase: 'now', lang: KANJI },
  { name: 'platform and doors, kanji', query: 'screen=plat', loop: 0, station: 28, phase: 'soon', lang: KANJI },
  { name: 'transfers, kana, dim', query: 'screen=xfer&dim=40', loop: 1, station: 4, phase: 'now', lang: KANA },
  { name: 'train information, English', query: 'screen=info', loop: 0, station: 11, phase: 'next', lang: ENGLISH },
  { name: 'three panels, arc map, kanji, 12-hour clock', query: 'cars=3&screen=arc&clock=12', loop: 1, station: 11, phase: 'now', lang: KANJI },
  { name: 'three panels, platform, English, dim', query: 'cars=3&screen=plat&dim=60', loop: 1, station: 19, phase: 'soon', lang: ENGLISH },
  { name: 'three panels, transfers, kanji', query: 'cars=3&screen=xfer', loop: 0, station: 16, phase: 'now', lang: KANJI },
];

const chromium = useBrowser();
let xvfb;
let folder;
let failed = false;

before(async () => {
  assert.ok(PROBE && existsSync(PROBE), 'TETSUMADO_VIEW_PROBE names no view probe: build e2e_view_probe');
  folder = mkdtempSync(join(tmpdir(), 'tetsumado-engines-'));
  xvfb = await startXvfb();
});

after(async () => {
  await xvfb?.stop();
  if (!folder) return;
  if (failed) console.log(`pictures kept in ${folder}`);
  else rmSync(folder, { recursive: true, force: true });
});

// The mean of all channels of a picture: says which engine drew a whole area lighter or darker.
function meanLevel(rgb) {
  let sum = 0;
  for (const value of rgb) sum += value;
  return (sum / rgb.length).toFixed(1);
}

function savePicture(rgb, path) {
  execFileSync('convert', ['-size', `${WIDTH}x${HEIGHT}`, '-depth', '8', 'rgb:-', path], { input: rgb });
}

for (const [k, moment] of MOMENTS.entries()) {
  test(moment.name, async () => {
    const at = momentOf(moment);
    const name = `moment-${k}`;
    const url = frozenPage(folder, name, at);
    const chromiumShot = await shootChromium(chromium.browser, `${url}?${moment.query}`, join(folder, `${name}-chromium.png`));
    const webkit = await shootWebKit(PROBE, xvfb.display, `${url}?${moment.query}`, join(folder, `${name}-webkit.png`));
    const result = compare(chromiumShot, webkit, WIDTH, HEIGHT);
    if (!result.alike) {
      failed = true;
      savePicture(differenceImage(chromiumShot, result.mask), join(folder, `${name}-differences.png`));
      writeFileSync(join(folder, `${name}.txt`), `${new Date(at).toISOString()} ${moment.query}\n`);
    }
    const where = result.patches
      .slice(0, 5)
      .map((p) => `${p.pixels} px in ${p.left},${p.top}-${p.right},${p.bottom}`)
      .join('; ');
    const crowds = result.crowded
      .slice(0, 3)
      .map((c) => `${c.count} px from ${c.left},${c.top}`)
      .join('; ');
    assert.ok(
      result.alike,
      `${moment.query} at ${new Date(at).toISOString()}: ${result.patches.length} patches of ${TOLERANCE.PATCH} px or more ` +
        `differ (${where}); ${result.crowded.length} stretches of ${TOLERANCE.ROW} x ${TOLERANCE.RUN} px hold ` +
        `${TOLERANCE.CROWD} differing px or more (${crowds}); ${result.differing} pixels differ in all; ` +
        `mean level ${meanLevel(chromiumShot)} in Chromium, ${meanLevel(webkit)} in WebKitGTK`,
    );
  });
}
