// The frame pace: a frame works only once 1/60 s has passed since the last one that did.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { newPace, workDue } from '../../pages/train/src/pacing.js';

// Frames of a display at `hz` over ten seconds, each frame's time off by up to `jitter` ms:
// how many worked per second, and the longest wait between two that did.
function framesWorked(hz, jitter = 0) {
  const pace = newPace();
  let worked = 0;
  let longestGap = 0;
  let last = null;
  for (let i = 0; i < hz * 10; i++) {
    const t = 1000 + (i * 1000) / hz + Math.sin(i * 12.9898) * jitter;
    if (!workDue(pace, t)) continue;
    worked++;
    if (last !== null) longestGap = Math.max(longestGap, t - last);
    last = t;
  }
  return { perSecond: worked / 10, longestGap };
}

test('work per second at common display rates: 60 at 60, 120 and 240 Hz, never more, and every frame below 60 Hz', () => {
  for (const [hz, perSecond] of [
    [30, 30],
    [50, 50],
    [60, 60],
    [75, 37.5],
    [120, 60],
    [144, 48],
    [165, 55],
    [240, 60],
  ]) {
    assert.equal(framesWorked(hz).perSecond, perSecond, `${hz} Hz`);
  }
});

test('a 60 Hz display whose frame times jitter by a millisecond still works on every frame', () => {
  const { perSecond, longestGap } = framesWorked(60, 1);
  assert.equal(perSecond, 60);
  assert.ok(longestGap < 18.7);
});

test('after a pause the first frame works at once and the pace goes on from it', () => {
  const pace = newPace();
  assert.equal(workDue(pace, 100), true);
  assert.equal(workDue(pace, 105), false);
  assert.equal(workDue(pace, 5000), true);
  assert.equal(workDue(pace, 5010), false);
  assert.equal(workDue(pace, 5016.7), true);
});
