// How often the page does a frame's animation work. A display may ask for frames far more
// often than the motion needs (120 or 144 a second); the work runs on a display frame only
// once 1/60 s has passed since the last frame that worked, so a 60 Hz display works on every
// frame and a faster one on every second or third.

const WORK_GAP_MS = 1000 / 60;
// Frame times jitter a little; a frame this much early still counts as on time.
const EARLY_MS = 2;

// A fresh pace: the next frame does its work.
export function newPace() {
  return { last: -Infinity };
}

// Whether the frame at time now (ms) does its work; a frame that works moves the pace on.
export function workDue(pace, now) {
  if (now - pace.last < WORK_GAP_MS - EARLY_MS) return false;
  pace.last = now;
  return true;
}
