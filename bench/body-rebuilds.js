// How often a panel's body is written anew, per minute of each phase, over the whole
// timetable (both loops, 7,040 s), on the page's 100 ms tick. The count comes from the
// render keys, which the browser test of the rotation checks against the page itself.
//
//   node bench/body-rebuilds.js [panels]        (rotation indices 0 .. panels-1, default 4)

import { getState, CYCLE } from '../pages/train/src/clock.js';
import { typeFor, renderKey } from '../pages/train/src/rotation.js';

const TICK = 100;
const PANELS = Number(process.argv[2] || 4);

const phases = {};
for (let i = 0; i < PANELS; i++) {
  let last = null;
  for (let now = 0; now < CYCLE; now += TICK) {
    const st = getState(now);
    const row = (phases[st.phase] ??= { ms: 0, rebuilds: 0 });
    if (i === 0) row.ms += TICK;
    const key = renderKey(typeFor(st, now, i), st, now);
    if (key !== last) row.rebuilds++;
    last = key;
  }
}

let total = 0;
let totalMs = 0;
console.log(`panels with rotation indices 0..${PANELS - 1}, ${CYCLE / 1000} s of timetable`);
console.log('phase  minutes  rebuilds/min per panel');
for (const [phase, { ms, rebuilds }] of Object.entries(phases)) {
  const perMin = rebuilds / PANELS / (ms / 60000);
  console.log(`${phase.padEnd(6)} ${(ms / 60000).toFixed(1).padStart(7)}  ${perMin.toFixed(2)}`);
  total += rebuilds / PANELS;
  totalMs += ms;
}
console.log(`all    ${(totalMs / 60000).toFixed(1).padStart(7)}  ${(total / (totalMs / 60000)).toFixed(2)}`);
console.log(`(the 8 s screen beat alone gives ${(60000 / 8000).toFixed(2)})`);
