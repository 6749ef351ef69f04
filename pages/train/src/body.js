// The body area below the header, 1600 x 610 canvas pixels, showing one screen at a time.
// The body is written whole, and only when its render key changed; in between, only the
// moving parts its screen declares (screens.js) are moved, on the tick or on display frames.

import { typeFor, renderKey, screenOf } from './rotation.js';

// The whole markup of one screen type for this panel at this moment.
export function bodyHTML(type, st, now, car) {
  const screen = screenOf(type);
  return screen ? screen.html(st, now, car) : '';
}

// The moving parts of the new body go on the panel record; the last body's are let go.
function capture(P, st, screen) {
  for (const name of P.partNames ?? []) P[name] = null;
  const parts = screen.parts ? screen.parts(P.bd, st) : null;
  Object.assign(P, parts);
  P.partNames = parts ? Object.keys(parts) : null;
}

// Body half of the panel update update(P, st, now), run right after the header half. True
// when the panel's drawing on display frames changed (a body that has some came or went).
export function updateBody(P, st, now, screen = null) {
  const type = typeFor(st, now, P.i, screen);
  const key = renderKey(type, st, now);
  let framesChanged = false;
  if (key !== P.key) {
    const shown = screenOf(type);
    // A panel's first body counts too, so that a new panel is looked at by the next frame.
    framesChanged = Boolean(!P.screen || P.screen.frame || shown.frame);
    P.key = key;
    P.type = type;
    P.screen = shown;
    P.bd.innerHTML = shown.html(st, now, P.car);
    P.bd.dataset.screen = type;
    capture(P, st, shown);
    // Long texts are squeezed once, right after the body was written, with the fonts as loaded.
    if (shown.fit) shown.fit(P.bd);
  }
  if (P.screen.tick) P.screen.tick(P, st);
  return framesChanged;
}

// Whether the engine paints the page as one picture rather than compositing layers
// (WebKitGTK without accelerated compositing): there 3D transforms are not rendered, so the
// media feature that asks for them does not match.
const PAINTS_ONE_PICTURE = typeof matchMedia === 'function' && !matchMedia('(-webkit-transform-3d)').matches;

// Per-frame work of the body screens (the arc map's arrow and sweep).
export function animateBodies(panels, now) {
  for (const P of panels) if (P.screen?.frame) P.screen.frame(P, now, PAINTS_ONE_PICTURE);
}

// How long every moving part of the panels keeps still from monotonic time now, in ms: 0
// when something moves by the next frame, Infinity when no panel shows anything that moves
// from one frame to the next (no arc map).
export function bodiesStillFor(panels, now) {
  let still = Infinity;
  for (const P of panels) if (P.screen?.stillFor) still = Math.min(still, P.screen.stillFor(P, now));
  return still;
}

// How far the arc map's sweep on the panel reaches as shown, null without an arc map.
export function shownSweep(P) {
  return P.screen?.sweep ? P.screen.sweep(P) : null;
}
