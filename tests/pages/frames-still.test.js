// The arc map's still spells: for as long as arcStillFor says, arcFrame draws exactly what
// it draws at the start, and at its end the picture changes within a frame.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arcFrame, arcStillFor } from '../../pages/train/src/arc-timeline.js';
import { ARC_PTS } from '../../pages/train/src/arc-geometry.js';

const FRAME = 1000 / 60;
// Points looked at inside a spell that has been walked through already.
const SAMPLES = 16;

for (const moving of [true, false]) {
  test(`still spells, train ${moving ? 'running' : 'standing'}: nothing changes inside, something at the end`, () => {
    const arc = { pts: ARC_PTS, moving };
    let spells = 0;
    // Spells already walked through a millisecond at a time, by the moment they end.
    const walked = new Set();
    // Two whole common cycles of the glide (2600 ms) and the sweep (4200 ms), in steps
    // finer than a frame, from a negative start too (the clock is taken modulo).
    for (let now = -54600; now < 54600; now += 7.3) {
      const still = arcStillFor(arc, now);
      if (still === 0) continue;
      assert.ok(Number.isFinite(still) && still > 0);
      const at = JSON.stringify(arcFrame(arc, now));
      // Each spell is walked through every millisecond from the first step that finds it;
      // every later step inside it is held at its own last instant and at evenly spaced points.
      const end = Math.round((now + still) * 1000);
      const inside = walked.has(end)
        ? Array.from({ length: SAMPLES }, (_, i) => (still * i) / SAMPLES)
        : Array.from({ length: Math.ceil(still) }, (_, d) => d);
      walked.add(end);
      inside.push(still * (1 - 1e-9));
      for (const d of inside) assert.equal(JSON.stringify(arcFrame(arc, now + d)), at, `at ${now} + ${d}`);
      const after = [still, still + FRAME].map((d) => JSON.stringify(arcFrame(arc, now + d)));
      assert.ok(after.some((f) => f !== at), `no change at the end of the spell from ${now}`);
      spells++;
    }
    assert.ok(spells > 100);
  });
}

test('the arrow gliding or fading and the sweep running are never still', () => {
  const running = { pts: ARC_PTS, moving: true };
  // Glide (u below 0.7) and fade (u from 0.86) of the 2600 ms cycle; sweep run (v below 0.45)
  // of the 4200 ms cycle.
  for (const now of [0, 1000, 1800, 2240, 2599]) assert.equal(arcStillFor(running, now), 0);
  for (const now of [4200 * 3, 4200 * 3 + 1000, 4200 * 3 + 1880]) {
    assert.equal(arcStillFor({ pts: ARC_PTS, moving: false }, now), 0);
  }
});
