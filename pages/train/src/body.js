// The body area below the header, 1600 x 610 canvas pixels.
// The body screens rotate here; until they exist the body stays empty.

// Body half of the panel update update(P, st, now), run after the header half.
export function updateBody() {}

// Per-frame work of the body screens animateBodies(panels, now); nothing yet.
export function animateBodies() {}
