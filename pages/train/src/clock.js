// The running clock: where the train is follows from the wall-clock time alone.
// A fixed timetable (once round the inner loop, once round the outer loop) is laid
// end to end onto the time line from 1970-01-01 00:00:00 UTC.

import { S, n, BIG } from './data.js';
import { withinPeriod } from './period.js';

export const DWELL = 25000;
export const DWELL_BIG = 35000;
export const SOON = 22000;

export function wrap(i) {
  return withinPeriod(i, n);
}

export function buildLoop(dir) {
  const legs = [];
  let total = 0;
  for (let k = 0; k < n; k++) {
    const from = wrap(dir * k);
    const to = wrap(dir * (k + 1));
    // A stretch is timed by its lower-numbered station, so both directions agree.
    const travel = dir > 0 ? S[from].run : S[to].run;
    // The standing time belongs to the arrival station.
    const dwell = BIG.has(to) ? DWELL_BIG : DWELL;
    legs.push({ from, to, travel, dwell, start: total });
    total += travel + dwell;
  }
  return { legs, len: total, dir };
}

export const LOOPS = [buildLoop(1), buildLoop(-1)];
export const CYCLE = LOOPS[0].len + LOOPS[1].len;

// The train state at wall-clock time now (ms since the epoch), the record every panel is
// drawn from (`st` wherever it is passed):
//   dir    1 on the inner loop (station numbers rising), -1 on the outer loop
//   O      station indices in the order the train meets them, the first one being `from`
//   from   the station last left, or stood at
//   to     the station being approached; the same as `from` while standing
//   phase  'next' running, 'soon' the last SOON ms before arriving, 'now' standing
//   p      share of the run from `from` to `to` covered, 0 to 1; 0 while standing
//   eta    ms until the train reaches each station of O (eta[0] is 0), sixteen of them
export function getState(now) {
  let t = withinPeriod(now, CYCLE);
  let loop = LOOPS[0];
  if (t >= loop.len) {
    t -= loop.len;
    loop = LOOPS[1];
  }
  const { legs, dir } = loop;
  let k = n - 1;
  while (k > 0 && legs[k].start > t) k--;
  const leg = legs[k];
  // Ms into the leg: running while within its travel, standing after.
  const w = t - leg.start;
  const moving = w < leg.travel;
  const lg = (x) => legs[x % n];

  const first = moving ? leg.from : leg.to;
  const O = [];
  for (let j = 0; j < n; j++) O.push(wrap(first + dir * j));

  // Each further station adds the standing time before it and the run to it.
  const eta = [0];
  if (moving) {
    eta.push(leg.travel - w);
    for (let j = 2; j <= 15; j++) eta.push(eta[j - 1] + lg(k + j - 2).dwell + lg(k + j - 1).travel);
  } else {
    eta.push(leg.travel + leg.dwell - w + lg(k + 1).travel);
    for (let j = 2; j <= 15; j++) eta.push(eta[j - 1] + lg(k + j - 1).dwell + lg(k + j).travel);
  }

  if (moving) {
    const phase = leg.travel - w < SOON ? 'soon' : 'next';
    return { dir, O, from: leg.from, to: leg.to, phase, p: w / leg.travel, eta };
  }
  return { dir, O, from: leg.to, to: leg.to, phase: 'now', p: 0, eta };
}

// Minute count for a span: at least 1, halves rounding up.
export function mins(ms) {
  return Math.max(1, Math.floor(ms / 60000 + 0.5));
}
