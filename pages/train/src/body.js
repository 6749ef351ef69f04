// The body area below the header, 1600 x 610 canvas pixels, showing one screen at a time.
// The body is written whole, and only when its render key changed; in between, only
// the loop map's train marker moves.

import { S } from './data.js';
import { fit } from './draw.js';
import { targetIndex } from './header.js';
import { typeFor, renderKey, unknownHTML, UNKNOWN } from './rotation.js';
import { arcHTML, animate, fitArcLabels, ARC_PTS, arcStillFor, sweepShown } from './arc.js';
import { loopHTML, loopMarker } from './loop.js';
import { platHTML, otherSide } from './platform.js';
import { infoHTML, infoFor, infoBlock, infoPage } from './info.js';
import { xferHTML } from './xfer.js';

const XFER_NAME_ROOM = 370;
const SIGN_INSET = 16;

// The whole markup of one screen type for this panel at this moment.
export function bodyHTML(type, st, now, car) {
  const si = targetIndex(st);
  switch (type) {
    case 'arc':
    case 'arcE':
      return arcHTML(st, type === 'arcE');
    case 'loop':
    case 'loopE':
      return loopHTML(st, type === 'loopE');
    case 'plat':
      return platHTML(st, car, si, otherSide(si));
    case 'xfer':
      return xferHTML(S[si]);
    case 'info':
      return infoHTML(infoFor(infoBlock(now)), infoPage(now));
    case UNKNOWN:
      return unknownHTML();
    default:
      return '';
  }
}

// Long texts are squeezed once, right after the body was written, with the fonts as loaded.
function fitBody(bd) {
  for (const sign of bd.querySelectorAll('.pg')) {
    for (const line of sign.children) fit(line, sign.offsetWidth - SIGN_INSET);
  }
  for (const name of bd.querySelectorAll('.xi .xj')) fit(name, XFER_NAME_ROOM);
  // Station labels of the arc map end by x = 1570, wherever they start.
  fitArcLabels(bd);
}

// The moving parts of the new body, for the marker step below and the arc animation.
function capture(P, st) {
  const bd = P.bd;
  P.lm = bd.querySelector('.lm');
  P.am = bd.querySelector('.am');
  P.ag = bd.querySelector('.ag');
  P.agd = bd.querySelector('.agd');
  P.sweep = bd.querySelector('.asw');
  P.markerTransform = null;
  if (P.am) P.arc = { pts: ARC_PTS, moving: st.phase !== 'now' };
}

// Hundredths of a canvas pixel or degree are finer than anything the screen shows.
function num(v) {
  return Math.round(v * 100) / 100;
}

// The loop map's marker glides along the track on every tick: moved first, then turned.
function placeMarker(P, st) {
  const { x, y, a } = loopMarker(st);
  const t = `translate(${num(x)} ${num(y)}) rotate(${num(a)})`;
  if (P.markerTransform === t) return;
  P.lm.setAttribute('transform', t);
  P.markerTransform = t;
}

// Body half of the panel update update(P, st, now), run right after the header half.
export function updateBody(P, st, now, screen = null) {
  const type = typeFor(st, now, P.i, screen);
  const key = renderKey(type, st, now);
  if (key !== P.key) {
    P.key = key;
    P.type = type;
    P.bd.innerHTML = bodyHTML(type, st, now, P.car);
    P.bd.dataset.screen = type;
    capture(P, st);
    fitBody(P.bd);
  }
  if (P.lm) placeMarker(P, st);
}

// Whether the engine paints the page as one picture rather than compositing layers
// (WebKitGTK without accelerated compositing): there 3D transforms are not rendered, so the
// media feature that asks for them does not match.
const PAINTS_ONE_PICTURE = typeof matchMedia === 'function' && !matchMedia('(-webkit-transform-3d)').matches;

// Per-frame work of the body screens: the arc map's arrow and sweep.
export function animateBodies(panels, now) {
  animate(panels, now, PAINTS_ONE_PICTURE);
}

// How long every moving part of the panels keeps still from monotonic time now, in ms: 0
// when something moves by the next frame, Infinity when no panel shows anything that moves
// from one frame to the next (no arc map).
export function bodiesStillFor(panels, now) {
  let still = Infinity;
  for (const P of panels) {
    if (P.am && P.am.isConnected && P.arc) still = Math.min(still, arcStillFor(P.arc, now));
  }
  return still;
}

// How far the arc map's sweep on the panel reaches as shown, null without an arc map.
export function shownSweep(P) {
  return P.am && P.am.isConnected ? sweepShown(P) : null;
}
