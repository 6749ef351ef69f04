// Geometry of the LCD canvas inside its car box, and the slow drift against burn-in.

const LCD_W = 1600;
const LCD_H = 900;
const HEADER_H = 290;
// The body below the header, where the screens are drawn.
export const BODY_W = LCD_W;
export const BODY_H = LCD_H - HEADER_H;

const DRIFT_PX = 4;
const DRIFT_X_PERIOD = 431;
const DRIFT_Y_PERIOD = 617;

function roundHalfUp(v) {
  return Math.floor(v + 0.5);
}

// Whole device pixels, so text never goes soft while the canvas drifts.
export function snap(v, dpr) {
  return roundHalfUp(v * dpr) / dpr;
}

// Centres the canvas in a w x h box at the largest scale that fits, plus the drift offset.
export function placement(w, h, dx, dy, dpr) {
  const s = Math.min(w / LCD_W, h / LCD_H);
  const x = snap((w - LCD_W * s) / 2 + dx, dpr);
  const y = snap((h - LCD_H * s) / 2 + dy, dpr);
  return { x, y, s };
}

export function transformOf({ x, y, s }) {
  return `translate(${x}px, ${y}px) scale(${s})`;
}

// Drift offset of the panel at position i in its window, t in seconds of wall-clock time.
export function driftOffset(t, i) {
  const dx = roundHalfUp(DRIFT_PX * Math.sin((2 * Math.PI * t) / DRIFT_X_PERIOD + 1.7 * i));
  const dy = roundHalfUp(DRIFT_PX * Math.sin((2 * Math.PI * t) / DRIFT_Y_PERIOD + 2.3 * i));
  // -0 would print as "0" anyway, but keep comparisons plain.
  return [dx + 0, dy + 0];
}
