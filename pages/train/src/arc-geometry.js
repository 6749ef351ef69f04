// The arc map's shape: the centre line of the band sweeping from the bottom right of the body
// into the distance at the top left, the five stations' places on it, and the band's outlines.
//
// Coordinates are canvas pixels of the body (1600 x 610), origin at its top left.

// Centre line of the band: one cubic Bezier curve entering at the bottom right.
const CTRL = [
  [1000, 700],
  [920, 330],
  [690, 80],
  [-160, -90],
];
const STEPS = 240;

// The heights of the five station rows, nearest first, and how far the underside shows below the
// band, as a share of its local width.
const ARC_Y = [560, 446, 338, 236, 140];
export const ARC_DROP = 0.075;

// Sample list of the centre line: x, y, the polyline length l up to the sample and the
// arc fraction f = l / total length.
export function arcGeom() {
  const pts = [];
  for (let i = 0; i <= STEPS; i++) {
    const t = i / STEPS;
    const u = 1 - t;
    const w = [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
    const x = w.reduce((s, wi, j) => s + wi * CTRL[j][0], 0);
    const y = w.reduce((s, wi, j) => s + wi * CTRL[j][1], 0);
    const prev = pts[i - 1];
    const l = prev ? prev.l + Math.hypot(x - prev.x, y - prev.y) : 0;
    pts.push({ x, y, l, f: 0 });
  }
  const total = pts[STEPS].l;
  for (const p of pts) p.f = p.l / total;
  return pts;
}

// The fraction of the sample whose height is nearest to y; an earlier sample wins a tie.
function fractionNearest(pts, y) {
  let best = pts[0];
  for (const p of pts) if (Math.abs(p.y - y) < Math.abs(best.y - y)) best = p;
  return best.f;
}

// Where the curve has left the top of the screen.
function fractionGone(pts) {
  const p = pts.find((s) => s.y < -30);
  return p ? p.f : 1;
}

export const ARC_PTS = arcGeom();
export const ARC_F = ARC_Y.map((y) => fractionNearest(ARC_PTS, y));
export const ARC_END = fractionGone(ARC_PTS);

// First index from 1 up whose sample has reached f, the last index at the latest.
// The fractions only grow along the list, so halving the range finds the same index
// a scan from the start would.
function segmentEnd(pts, f) {
  let lo = 1;
  let hi = pts.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pts[mid].f >= f) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// The centre-line point at arc fraction f and the curve's direction there (degrees),
// pointing toward the far end.
export function arcAt(pts, f) {
  const i = segmentEnd(pts, f);
  const a = pts[i - 1];
  const b = pts[i];
  const span = b.f - a.f || 1;
  const k = (f - a.f) / span;
  return {
    x: a.x + (b.x - a.x) * k,
    y: a.y + (b.y - a.y) * k,
    ang: (Math.atan2(b.y - a.y, b.x - a.x) * 180) / Math.PI,
  };
}

// The band narrows from 140 px at its start to 60 px at its far end.
export function bandW(f) {
  return 140 - 80 * f;
}

// Outline of the band from f0 to f1 as SVG polygon points; drop moves it down by that
// share of the local width (the darker underside).
export function band(pts, f0, f1, drop = 0) {
  const one = [];
  const two = [];
  for (let i = 0; i <= 120; i++) {
    const f = f0 + ((f1 - f0) * i) / 120;
    const q = arcAt(pts, f);
    const bw = bandW(f);
    const w = bw / 2;
    const r = (q.ang * Math.PI) / 180;
    const nx = -Math.sin(r);
    const ny = Math.cos(r);
    const dy = bw * drop;
    one.push(`${(q.x + nx * w).toFixed(1)},${(q.y + ny * w + dy).toFixed(1)}`);
    two.push(`${(q.x - nx * w).toFixed(1)},${(q.y - ny * w + dy).toFixed(1)}`);
  }
  return one.concat(two.reverse()).join(' ');
}

// The sweep starts this much before the train's station, so it overlaps the fixed green.
const SWEEP_LEAD = 0.002;
export const SWEEP_FROM = ARC_F[0] - SWEEP_LEAD;

// The sweep's two outlines for a reach from arcFrame, each as one polygon (empty when
// nothing is drawn): the shape that the slices on the sweep's canvas add up to.
export function sweepPoints(pts, end) {
  if (!end) return { face: '', side: '' };
  return { face: band(pts, SWEEP_FROM, end), side: band(pts, SWEEP_FROM, end, ARC_DROP) };
}
