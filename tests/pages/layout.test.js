import { test } from 'node:test';
import assert from 'node:assert/strict';
import { placement, snap, transformOf, driftOffset } from '../../pages/train/src/layout.js';

test('the canvas is centred at the largest scale that fits', () => {
  const rows = [
    [1600, 900, 0, 0, 1, { x: 0, y: 0, s: 1 }],
    [800, 900, 0, 0, 1, { x: 0, y: 225, s: 0.5 }],
    [1600, 450, 0, 0, 1, { x: 400, y: 0, s: 0.5 }],
    [1600, 900, 3, -4, 1, { x: 3, y: -4, s: 1 }],
    [1000, 900, 0, 0, 1, { x: 0, y: 169, s: 0.625 }], // 168.75 rounds up
  ];
  for (const [w, h, dx, dy, dpr, want] of rows) assert.deepEqual(placement(w, h, dx, dy, dpr), want);
});

test('offsets snap to whole device pixels, halves up', () => {
  for (const [v, dpr, want] of [[1.25, 1, 1], [1.5, 1, 2], [-1.5, 1, -1], [1.3, 2, 1.5], [0.7, 1.5, 2 / 3], [0.34, 1.5, 2 / 3]]) {
    assert.equal(snap(v, dpr), want, `snap(${v}, ${dpr})`);
  }
  const { x, y } = placement(1001, 601, 1, 1, 1.5);
  assert.ok(Number.isInteger(Math.round(x * 1.5 * 1e9) / 1e9));
  assert.ok(Number.isInteger(Math.round(y * 1.5 * 1e9) / 1e9));
});

test('the transform is a translation followed by the unrounded scale', () => {
  assert.equal(transformOf({ x: 3, y: -4, s: 0.625 }), 'translate(3px, -4px) scale(0.625)');
});

test('drift wanders within 4 px, one pixel at a time, in whole pixels', () => {
  let prev = driftOffset(0, 0);
  const seen = new Set();
  for (let t = 1; t <= 617 * 2; t++) {
    for (const i of [0, 1, 2]) {
      const [dx, dy] = driftOffset(t, i);
      assert.ok(Number.isInteger(dx) && Math.abs(dx) <= 4);
      assert.ok(Number.isInteger(dy) && Math.abs(dy) <= 4);
    }
    const cur = driftOffset(t, 0);
    assert.ok(Math.abs(cur[0] - prev[0]) <= 1 && Math.abs(cur[1] - prev[1]) <= 1, `step at ${t}`);
    seen.add(cur[0]);
    prev = cur;
  }
  assert.equal(seen.size, 9);
  assert.deepEqual(driftOffset(0, 0), [0, 0]);
  assert.deepEqual(driftOffset(0, 1), [4, 3]); // 4 sin 1.7 = 3.97, 4 sin 2.3 = 2.98
});
