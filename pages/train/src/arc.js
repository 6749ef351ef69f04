// The arc map as a body screen: the line ahead as a band sweeping from the bottom right of
// the body into the distance at the top left, the next five stations on it, a gliding train
// arrow and a green sweep running ahead. One shape serves both languages; only the texts
// differ. Here are its markup, the fitting of its labels and the per-frame step; its shape is
// in arc-geometry.js, its motion in arc-timeline.js, the sweep on canvas in arc-canvas-sweep.js.
//
// Coordinates are canvas pixels of the body (1600 x 610), origin at its top left.

import { S, TRAIN_RED, MAP_INK, ARC_AHEAD, ARC_AHEAD_SIDE, ARC_GREEN, ARC_GREEN_SIDE } from './data.js';
import { mins } from './clock.js';
import { fit, jyb, spaced } from './draw.js';
import { mark, lineName } from './xfer.js';
import { BODY_W, BODY_H } from './layout.js';
import { ARC_PTS, ARC_F, ARC_DROP, arcAt, bandW, band, sweepPoints } from './arc-geometry.js';
import { arcFrame, arcStillFor } from './arc-timeline.js';
import { paintSweep, sweepReach } from './arc-canvas-sweep.js';

// The text size of each station row, nearest first.
const ARC_SZ = [76, 68, 60, 53, 47];
const ARROW_EDGE = '#5c0a0f';

// Labels and long names end this far from the left of the canvas.
const LABEL_END = 1570;
const LABEL_GAP_EM = 0.22;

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
// tiles over the band instead (arc-canvas-sweep.js) and leaves the outlines empty.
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
function sweepShown(P) {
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
