// The arc map: the line ahead as a band sweeping from the bottom right of the body into
// the distance at the top left, the next five stations on it, a gliding train arrow and a
// green sweep running ahead. One shape serves both languages; only the texts differ.
//
// Coordinates are canvas pixels of the body (1600 x 610), origin at its top left.

import { S, TRAIN_RED, MAP_INK } from './data.js';
import { mins } from './clock.js';
import { fit, jyb, spaced } from './draw.js';
import { mark, lineName } from './xfer.js';
import { makeTiles, paintTiles, clearTiles } from './tiles.js';
import { BODY_W, BODY_H } from './layout.js';
import { withinPeriod } from './period.js';

// Centre line of the band: one cubic Bezier curve entering at the bottom right.
const CTRL = [
  [1000, 700],
  [920, 330],
  [690, 80],
  [-160, -90],
];
const STEPS = 240;

export const ARC_Y = [560, 446, 338, 236, 140];
export const ARC_SZ = [76, 68, 60, 53, 47];
export const ARC_AHEAD = '#8b929e';
export const ARC_AHEAD_SIDE = '#5f656f';
export const ARC_GREEN_SIDE = '#2c7417';
export const ARC_DROP = 0.075;
const ARC_GREEN = '#45a72b';
const ARROW_EDGE = '#5c0a0f';

// Labels and long names end this far from the left of the canvas.
const LABEL_END = 1570;
const LABEL_GAP_EM = 0.22;

// The sweep starts this much before the train's station, so it overlaps the fixed green.
const SWEEP_LEAD = 0.002;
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

// Quadratic ease-in-out of 0..1.
export function ease(u) {
  return u < 0.5 ? 2 * u * u : 1 - (2 - 2 * u) ** 2 / 2;
}

function num(v) {
  return String(Math.round(v * 100) / 100);
}

function polygon(points, fill, cls) {
  const c = cls ? ` class="${cls}"` : '';
  return `<polygon${c} points="${points}" fill="${fill}"/>`;
}

// A label stands this far clear of the slanted band's right edge; the last row's label
// further still, past the minutes' unit written beside its circle.
const LABEL_CLEARANCE = 30;
const UNIT_ROOM = 44;
// Where the band runs nearly level, its edge is measured as if it slanted at least this much
// (the sine of its angle).
const LEAST_SLANT = 0.35;

// Left edge of row j's label, in body pixels.
function labelLeft(j) {
  const f = ARC_F[j];
  const q = arcAt(ARC_PTS, f);
  const run = bandW(f) / 2 / Math.max(LEAST_SLANT, Math.abs(Math.sin((q.ang * Math.PI) / 180)));
  return q.x + run + LABEL_CLEARANCE + (j === 4 ? UNIT_ROOM : 0);
}

// The band: the line ahead in grey, green up to the train's station, each over its
// underside, and the sweep's two outlines (agd under the grey face, ag on top), empty until
// the first frame. An engine that paints the page as one picture draws the sweep on canvas
// tiles over the band instead (see paintSweep below) and leaves the outlines empty.
function layers() {
  const pts = ARC_PTS;
  const f0 = ARC_F[0];
  return [
    polygon(band(pts, 0, 1, ARC_DROP), ARC_AHEAD_SIDE),
    polygon(band(pts, 0, f0, ARC_DROP), ARC_GREEN_SIDE),
    polygon('', ARC_GREEN_SIDE, 'agd'),
    polygon(band(pts, 0, 1), ARC_AHEAD),
    polygon(band(pts, 0, f0), ARC_GREEN),
    polygon('', ARC_GREEN, 'ag'),
  ].join('');
}

// The curve, the width-dependent shapes and the label places never change: made once.
const LAYERS = layers();
const LABEL_X = ARC_F.map((_, j) => labelLeft(j));

// A station circle's radius grows with its row's text: CIRCLE_R at the nearest row's size,
// plus CIRCLE_R_EXTRA (38 px on the nearest row).
const CIRCLE_R = 30;
const CIRCLE_R_EXTRA = 8;
// The minute count in a circle: its size and how far below the centre its baseline stands,
// in circle radii. The minutes' unit stands this far right of the last circle and below its
// centre.
const MINUTES_SIZE = 1.2;
const MINUTES_BASELINE = 0.42;
const UNIT_OFFSET = 6;

function circles(st, en) {
  let out = '';
  for (let j = 0; j < 5; j++) {
    const q = arcAt(ARC_PTS, ARC_F[j]);
    const rr = CIRCLE_R * (ARC_SZ[j] / ARC_SZ[0]) + CIRCLE_R_EXTRA;
    const cx = num(q.x);
    const cy = num(q.y);
    if (j === 0) {
      out += `<circle cx="${cx}" cy="${cy}" r="${num(rr)}" fill="#fff" stroke="${TRAIN_RED}" stroke-width="6"/>`;
      continue;
    }
    out += `<circle cx="${cx}" cy="${cy}" r="${num(rr)}" fill="#fff"/>`;
    out +=
      `<text x="${cx}" y="${num(q.y + MINUTES_BASELINE * rr)}" text-anchor="middle" font-size="${num(MINUTES_SIZE * rr)}" ` +
      `font-weight="700" fill="${MAP_INK}">${mins(st.eta[j])}</text>`;
    if (j === 4) {
      const unit = en ? '(min)' : '(分)';
      const at = `x="${num(q.x + rr + UNIT_OFFSET)}" y="${num(q.y + UNIT_OFFSET)}"`;
      out += `<text ${at} font-size="16" fill="${MAP_INK}">${unit}</text>`;
    }
  }
  return out;
}

const ARROW =
  `<g class="am"><polygon points="-34,-30 12,-30 36,0 12,30 -34,30" fill="${TRAIN_RED}" stroke="${ARROW_EDGE}" ` +
  'stroke-width="3" stroke-linejoin="round"/><ellipse rx="11" ry="8" fill="#fff"/></g>';

// Sizes within a row's label, as shares of the row's text size: the badge beside an English
// and a Japanese name, and the Japanese name itself.
const BADGE_BESIDE_ENGLISH = 0.84;
const BADGE_BESIDE_KANJI = 0.8;
const KANJI_SIZE = 0.92;

function labels(st, en) {
  let out = '';
  for (let j = 0; j < 5; j++) {
    const s = S[st.O[j]];
    const q = arcAt(ARC_PTS, ARC_F[j]);
    const sz = ARC_SZ[j];
    const place = `left:${num(LABEL_X[j])}px;top:${num(q.y)}px`;
    out += en
      ? `<div class="al" style="${place};font-size:${num(sz)}px">` +
        `${jyb(s.num, sz * BADGE_BESIDE_ENGLISH)}<span>${s.e}</span></div>`
      : `<div class="al jp" style="${place};font-size:${num(sz * KANJI_SIZE)}px">` +
        `${jyb(s.num, sz * BADGE_BESIDE_KANJI)}<span>${spaced(s.k)}</span></div>`;
  }
  return out;
}

function transferBox(st, en) {
  const s = S[st.phase === 'now' ? st.from : st.to];
  if (!s.t.length) return '';
  const rows = s.t
    .slice(0, 5)
    .map((k) => `<div class="tr">${mark(k, 34)}<span>${lineName(k, en)}</span></div>`)
    .join('');
  return en
    ? `<div class="atx en"><div class="t1">Transfer at</div><div class="t2">${s.e} Station</div>${rows}</div>`
    : `<div class="atx en jp"><div class="t2">${s.k}駅</div><div class="t1">乗換えのご案内</div>${rows}</div>`;
}

const FOOT_EN = 'Transfer and waiting times are not included. Times may differ by train.';
const FOOT_JP = 'のりかえ、待合せ時間は含まれません。電車により多少時間が異なります。';

// The whole body of the arc map for train state st, in English when en is true.
export function arcHTML(st, en) {
  const svgOpen = `<svg class="arcs" width="${BODY_W}" height="${BODY_H}" viewBox="0 0 ${BODY_W} ${BODY_H}">`;
  const svg =
    svgOpen +
    LAYERS +
    '</svg><div class="asw"></div>' +
    svgOpen +
    circles(st, en) +
    ARROW +
    '</svg>';
  const foot = en ? `<div class="foot">${FOOT_EN}</div>` : `<div class="foot jp">${FOOT_JP}</div>`;
  return svg + labels(st, en) + transferBox(st, en) + foot;
}

// Fitting step of the arc map, run right after a body has been replaced: every station
// name is squeezed so that it ends by x = LABEL_END whatever its label's start and badge.
export function fitArcLabels(root) {
  for (const al of root.querySelectorAll('.al')) {
    const badge = al.firstElementChild;
    const name = al.lastElementChild;
    // The label's place and the badge's size are written in the markup to the hundredth;
    // the layout's own offsets would round them to whole pixels.
    const left = parseFloat(al.style.left);
    const badgeW = parseFloat(badge.style.width) || badge.offsetWidth;
    const size = parseFloat(al.style.fontSize) || 0;
    fit(name, LABEL_END - left - badgeW - LABEL_GAP_EM * size);
  }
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

// The sweep's two outlines for a reach from arcFrame, each as one polygon (empty when
// nothing is drawn): the shape that the slices on the sweep's canvas add up to.
export function sweepPoints(pts, end) {
  if (!end) return { face: '', side: '' };
  const f0 = ARC_F[0] - SWEEP_LEAD;
  return { face: band(pts, f0, end), side: band(pts, f0, end, ARC_DROP) };
}

// The sweep is painted slice by slice onto a canvas over the still band: each frame adds
// only the piece between the front's last reach and its new one, so the screen changes
// only there, and the canvas is cleared when a cycle starts again. A slice starts a little
// behind the last reach, so the seam between two slices is covered twice, never half.
const SLICE_OVERLAP = 0.0015;
const SWEEP_FROM = ARC_F[0] - SWEEP_LEAD;

// The underside shows only outside the band's face, which the still drawing paints over it.
// The underside of a slice lies at most its drop below the face of the same stretch, so the
// face a little either side of the slice is all that can cover it; the clip is made of
// that much face and the slice's box, which keeps the engine's clip mask small.
const FACE_AROUND = 0.02;
// A slice's outline follows the curve with a corner every few pixels: finer than the
// curve's own samples (about 6 px apart).
const SLICE_STEP_PX = 3;
const ARC_LENGTH = ARC_PTS[ARC_PTS.length - 1].l;

// Calls visit(x, y) for the band's outline from f0 to f1 (out along one side, back along the
// other), with drop as in band. Numbers only: a frame's slice makes no garbage text.
function walkBand(pts, f0, f1, drop, visit) {
  const steps = Math.min(120, Math.max(2, Math.ceil(((f1 - f0) * ARC_LENGTH) / SLICE_STEP_PX)));
  for (const side of [1, -1]) {
    for (let i = 0; i <= steps; i++) {
      const f = f0 + ((f1 - f0) * (side === 1 ? i : steps - i)) / steps;
      const q = arcAt(pts, f);
      const bw = bandW(f);
      const r = (q.ang * Math.PI) / 180;
      visit(q.x - side * Math.sin(r) * (bw / 2), q.y + side * Math.cos(r) * (bw / 2) + bw * drop);
    }
  }
}

function bandPath(pts, f0, f1, drop, path = new Path2D()) {
  let first = true;
  walkBand(pts, f0, f1, drop, (x, y) => {
    if (first) path.moveTo(x, y);
    else path.lineTo(x, y);
    first = false;
  });
  path.closePath();
  return path;
}

// The box of the band from f0 to f1 with its underside, a pixel wider all round.
function bandBox(pts, f0, f1) {
  const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  const take = (x, y) => {
    box.left = Math.min(box.left, x);
    box.top = Math.min(box.top, y);
    box.right = Math.max(box.right, x);
    box.bottom = Math.max(box.bottom, y);
  };
  walkBand(pts, f0, f1, 0, take);
  walkBand(pts, f0, f1, ARC_DROP, take);
  return {
    left: Math.floor(box.left) - 1,
    top: Math.floor(box.top) - 1,
    right: Math.ceil(box.right) + 1,
    bottom: Math.ceil(box.bottom) + 1,
  };
}

function sliceOf(pts, f0, f1) {
  const box = bandBox(pts, f0, f1);
  const sideClip = new Path2D();
  sideClip.rect(box.left, box.top, box.right - box.left, box.bottom - box.top);
  bandPath(pts, Math.max(0, f0 - FACE_AROUND), Math.min(1, f1 + FACE_AROUND), 0, sideClip);
  return { box, sideClip, side: bandPath(pts, f0, f1, ARC_DROP), face: bandPath(pts, f0, f1, 0) };
}

function fillSlice(ctx, slice) {
  ctx.save();
  ctx.clip(slice.sideClip, 'evenodd');
  ctx.fillStyle = ARC_GREEN_SIDE;
  ctx.fill(slice.side);
  ctx.restore();
  ctx.fillStyle = ARC_GREEN;
  ctx.fill(slice.face);
}

// Where the sweep can ever be painted: the whole band past the start of the sweep, within
// the body.
let sweepArea = null;
function sweepBox() {
  if (!sweepArea) {
    const b = bandBox(ARC_PTS, SWEEP_FROM, 1);
    sweepArea = {
      left: Math.max(0, b.left),
      top: Math.max(0, b.top),
      right: Math.min(BODY_W, b.right),
      bottom: Math.min(BODY_H, b.bottom),
    };
  }
  return sweepArea;
}

// A panel's sweep (its holder element) and what has been painted on it: the tiles, the
// device pixels per body pixel they were made for, and the reach painted so far.
const sweeps = new WeakMap();

function sweepOf(holder, pixelScale) {
  let painted = sweeps.get(holder);
  if (!painted || painted.pixelScale !== pixelScale) {
    // Sized to the device pixels the body covers, so the slices are as sharp as the band.
    painted = { tiles: makeTiles(holder, sweepBox(), pixelScale), pixelScale, reach: 0 };
    sweeps.set(holder, painted);
  }
  return painted;
}

// Paints the sweep of a panel up to reach (0: empty).
export function paintSweep(holder, pts, reach, pixelScale = 1) {
  const painted = sweepOf(holder, pixelScale);
  if (reach === painted.reach) return;
  if (reach < painted.reach) {
    clearTiles(painted.tiles);
    painted.reach = 0;
  }
  if (reach > 0) {
    const from = painted.reach ? Math.max(SWEEP_FROM, painted.reach - SLICE_OVERLAP) : SWEEP_FROM;
    const slice = sliceOf(pts, from, reach);
    paintTiles(painted.tiles, slice.box, (ctx) => fillSlice(ctx, slice));
  }
  painted.reach = reach;
}

// How far the sweep painted in a holder reaches (0: empty, or never painted).
export function sweepReach(holder) {
  return sweeps.get(holder)?.reach ?? 0;
}

// Writes attribute name of el only when it differs from what this step wrote last; the
// marks are kept per element, so a rebuilt body starts with fresh ones.
const written = new WeakMap();
function write(el, name, value) {
  let marks = written.get(el);
  if (!marks) written.set(el, (marks = {}));
  if (marks[name] === value) return;
  marks[name] = value;
  el.setAttribute(name, value);
}

// The panels of one page share the clock, so within a frame they share the outlines too.
let lastOutlines = { pts: null, reach: NaN, outlines: null };
function outlinesFor(pts, reach) {
  if (lastOutlines.pts !== pts || lastOutlines.reach !== reach) {
    lastOutlines = { pts, reach, outlines: sweepPoints(pts, reach) };
  }
  return lastOutlines.outlines;
}

// The reach each panel's outlines were last written for.
const outlined = new WeakMap();

// Rewrites the sweep's outlines of a panel for reach, when it moved.
function outlineSweep(P, reach) {
  if (outlined.get(P.ag) === reach) return;
  outlined.set(P.ag, reach);
  const { face, side } = outlinesFor(P.arc.pts, reach);
  write(P.ag, 'points', face);
  if (P.agd) write(P.agd, 'points', side);
}

// How far the sweep shown on a panel reaches, as painted or outlined (0: empty).
export function sweepShown(P) {
  return (P.sweep && sweepReach(P.sweep)) || (P.ag && outlined.get(P.ag)) || 0;
}

// The per-frame step for every panel, on the page's monotonic clock (not the wall clock,
// so the panels of one page move in step). Only what changed since the last frame is
// drawn: a resting arrow, a standing train and a fully green band cost nothing.
//
// The sweep goes on canvas tiles (onCanvas) where the engine paints the page as one
// picture: there a frame costs what it repaints, and a slice is small. An engine that
// composites layers hands a changed canvas on whole every frame, and does better with the
// two outlines rewritten.
export function animate(panels, now = performance.now(), onCanvas = false) {
  for (const P of panels) animatePanel(P, now, onCanvas);
}

function animatePanel(P, now, onCanvas) {
  const am = P.am;
  if (!am || !am.isConnected || !P.arc) return;
  const look = arcFrame(P.arc, now);
  write(am, 'transform', look.transform);
  write(am, 'opacity', look.opacity);
  if (onCanvas && P.sweep) paintSweep(P.sweep, P.arc.pts, look.sweep, P.pixelScale);
  else if (!onCanvas && P.ag) outlineSweep(P, look.sweep);
}

// The moving parts of a new arc map, kept on its panel record: am, the arrow's group; ag and
// agd, the sweep's face and underside outlines; sweep, the holder of its canvas tiles; arc,
// what the per-frame step needs (the arc's points, and whether the train runs).
function arcParts(bd, st) {
  const am = bd.querySelector('.am');
  return {
    am,
    ag: bd.querySelector('.ag'),
    agd: bd.querySelector('.agd'),
    sweep: bd.querySelector('.asw'),
    arc: am ? { pts: ARC_PTS, moving: st.phase !== 'now' } : null,
  };
}

const shown = (P) => P.am && P.am.isConnected;

// The arc map as a body screen (screens.js says what each field is), in either language.
function arcScreen(type, shows, en, english) {
  return Object.freeze({
    type,
    shows,
    english,
    html: (st) => arcHTML(st, en),
    key: (st) => [mins(st.eta[1])],
    fit: fitArcLabels,
    parts: arcParts,
    frame: animatePanel,
    stillFor: (P, now) => (shown(P) && P.arc ? arcStillFor(P.arc, now) : Infinity),
    sweep: (P) => (shown(P) ? sweepShown(P) : null),
  });
}

export const ARC_SCREENS = [
  arcScreen('arc', 'arc map, Japanese', false, 'arcE'),
  arcScreen('arcE', 'arc map, English', true),
];
