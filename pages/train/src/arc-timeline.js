// The arc map's motion: where the train arrow stands and how far the green sweep reaches at a
// moment of the page's monotonic clock, and how long that look lasts.

import { ARC_F, ARC_END, arcAt } from './arc-geometry.js';
import { withinPeriod } from './period.js';

// A sweep reaching less than this past the train's station is not drawn at all.
const SWEEP_LEAST = 0.001;

// The arc map's motion, each part repeating on its own period and timed in shares of it.
// The arrow glides `reach` of the way to the next station until moveEnds, rests, and
// fades out from fadeStarts to the end of its period; the sweep runs from the train's
// station to where the band leaves the screen until runEnds, then holds the band green.
// arcFrame draws from this record and arcStillFor finds the resting spells in it.
const ARC_TIMELINE = Object.freeze({
  glide: Object.freeze({ periodMs: 2600, moveEnds: 0.7, fadeStarts: 0.86, reach: 0.32 }),
  sweep: Object.freeze({ periodMs: 4200, runEnds: 0.45 }),
});
const GLIDE = ARC_TIMELINE.glide;
const SWEEP = ARC_TIMELINE.sweep;

// How far into its period a part of the motion is at monotonic time now, 0 up to 1.
function shareOfPeriod(part, now) {
  return withinPeriod(now, part.periodMs) / part.periodMs;
}

// How much of the glide is done at share u of its period, 0 to 1.
function glideDone(u) {
  return Math.min(1, u / GLIDE.moveEnds);
}

// How much of the sweep's run is done at share v of its period, 0 to 1.
function sweepDone(v) {
  return Math.min(1, v / SWEEP.runEnds);
}

// Whether the sweep has reached its end and holds the band green at share v of its period.
function sweepHolds(v) {
  return v >= SWEEP.runEnds;
}

// The arrow shrinks into the distance: its scale is 1 + ARROW_ENLARGE at the start of the
// band and loses ARROW_SHRINK over the band's whole length.
const ARROW_SHRINK = 0.55;
const ARROW_ENLARGE = 0.12;

// Quadratic ease-in-out of 0..1.
export function ease(u) {
  return u < 0.5 ? 2 * u * u : 1 - (2 - 2 * u) ** 2 / 2;
}

// What the arrow and the sweep look like at monotonic time now, for a panel's `arc`
// record: the arrow's transform and opacity, and how far the sweep reaches (0 when empty).
export function arcFrame(arc, now) {
  const f0 = ARC_F[0];
  const f1 = ARC_F[1];
  let f = f0;
  let opacity = 1;
  if (arc.moving) {
    const u = shareOfPeriod(GLIDE, now);
    f = f0 + (f1 - f0) * GLIDE.reach * ease(glideDone(u));
    opacity = u < GLIDE.fadeStarts ? 1 : Math.max(0, 1 - (u - GLIDE.fadeStarts) / (1 - GLIDE.fadeStarts));
  }
  const p = arcAt(arc.pts, f);
  const scale = 1 - ARROW_SHRINK * f + ARROW_ENLARGE;
  const transform = `translate(${p.x.toFixed(2)} ${p.y.toFixed(2)}) rotate(${p.ang.toFixed(2)}) scale(${scale.toFixed(4)})`;

  const v = shareOfPeriod(SWEEP, now);
  const end = sweepHolds(v) ? 1 : f0 + (ARC_END - f0) * ease(sweepDone(v));
  return { transform, opacity: String(Math.round(opacity * 1000) / 1000), sweep: end > f0 + SWEEP_LEAST ? end : 0 };
}

// How long from monotonic time now the arrow and the sweep of a panel's `arc` record keep
// looking exactly as arcFrame draws them at now, in ms; 0 when they may change by the next
// frame. The arrow rests at the end of its glide until its fade begins, and stays put while
// the train stands; the sweep holds the whole band green until its cycle starts again.
// Worked out with arcFrame's own steps on the same timeline, so the two agree at the edges.
export function arcStillFor(arc, now) {
  let still = Infinity;
  if (arc.moving) {
    const u = shareOfPeriod(GLIDE, now);
    if (glideDone(u) < 1 || u >= GLIDE.fadeStarts) return 0;
    still = (GLIDE.fadeStarts - u) * GLIDE.periodMs;
  }
  const v = shareOfPeriod(SWEEP, now);
  if (!sweepHolds(v)) return 0;
  return Math.min(still, (1 - v) * SWEEP.periodMs);
}
