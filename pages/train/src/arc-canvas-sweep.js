// The arc map's green sweep painted on canvas tiles over the still band, for an engine that
// paints the page as one picture.

import { ARC_GREEN, ARC_GREEN_SIDE } from './data.js';
import { ARC_PTS, ARC_DROP, SWEEP_FROM, arcAt, bandW } from './arc-geometry.js';
import { makeTiles, paintTiles, clearTiles } from './tiles.js';
import { BODY_W, BODY_H } from './layout.js';

// The sweep is painted slice by slice onto a canvas over the still band: each frame adds
// only the piece between the front's last reach and its new one, so the screen changes
// only there, and the canvas is cleared when a cycle starts again. A slice starts a little
// behind the last reach, so the seam between two slices is covered twice, never half.
const SLICE_OVERLAP = 0.0015;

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
