// The arc map's sweep on canvas tiles, against a recording stand-in for the canvas: what each
// frame paints, where, and in which colours.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { paintSweep, sweepReach } from '../../pages/train/src/arc-canvas-sweep.js';
import { band, sweepPoints, ARC_PTS, ARC_DROP, SWEEP_FROM } from '../../pages/train/src/arc-geometry.js';
import { ARC_GREEN, ARC_GREEN_SIDE } from '../../pages/train/src/data.js';

// A path keeps its corners; a context writes down every call made on it.
globalThis.Path2D = class {
  constructor() {
    this.corners = [];
    this.rects = [];
  }
  moveTo(x, y) {
    this.corners.push([x, y]);
  }
  lineTo(x, y) {
    this.corners.push([x, y]);
  }
  closePath() {}
  rect(...box) {
    this.rects.push(box);
  }
};

function recordingContext(canvas) {
  const calls = [];
  return {
    canvas,
    calls,
    set fillStyle(colour) {
      calls.push(['fillStyle', colour]);
    },
    setTransform() {},
    save: () => calls.push(['save']),
    restore: () => calls.push(['restore']),
    clip: (path, rule) => calls.push(['clip', path, rule]),
    fill: (path) => calls.push(['fill', path]),
    clearRect: (...box) => calls.push(['clearRect', ...box]),
  };
}

globalThis.document = {
  createElement() {
    const canvas = { style: {} };
    const ctx = recordingContext(canvas);
    canvas.getContext = () => ctx;
    return canvas;
  },
};

// A sweep's holder: the canvases it was given, each with its box in body pixels.
function holder() {
  return {
    tiles: [],
    layouts: 0,
    replaceChildren(...canvases) {
      this.layouts++;
      this.tiles = canvases.map((canvas) => {
        const [left, top, width, height] = canvas.style.cssText.match(/-?[\d.]+/g).map(Number);
        return { canvas, ctx: canvas.getContext('2d'), left, top, right: left + width, bottom: top + height };
      });
    },
  };
}

const callsOn = (h) => h.tiles.map((t) => t.ctx.calls.splice(0));
const fills = (calls) => calls.filter(([name]) => name === 'fill').map(([, path]) => path);

// Corners of an SVG outline's points.
const cornersOf = (points) => points.split(' ').map((p) => p.split(',').map(Number));

function assertNear([x, y], [wx, wy], what) {
  assert.ok(Math.abs(x - wx) <= 0.06 && Math.abs(y - wy) <= 0.06, `${what}: ${x},${y}, want ${wx},${wy}`);
}

// A slice's outline runs out along one side of the band and back along the other: its first
// corner, its turn and its last corner are where the band's outline from f0 to f1 has them.
function assertSliceOutline(path, f0, f1, drop, what) {
  const want = cornersOf(band(ARC_PTS, f0, f1, drop));
  const turn = path.corners.length / 2;
  assertNear(path.corners[0], want[0], `${what}, first corner`);
  assertNear(path.corners[turn - 1], want[120], `${what}, far end, first side`);
  assertNear(path.corners[turn], want[121], `${what}, far end, second side`);
  assertNear(path.corners.at(-1), want.at(-1), `${what}, last corner`);
}

// The tiles a frame painted on: exactly those that the slice's outline, a pixel wider all
// round, reaches; each painted the underside clipped, then the face.
function assertSlicePainted(h, f0, f1, what) {
  const calls = callsOn(h);
  const painted = h.tiles.filter((_, i) => calls[i].length);
  assert.ok(painted.length > 0, `${what}: something is painted`);
  const [side, face] = fills(calls[h.tiles.indexOf(painted[0])]);
  assertSliceOutline(face, f0, f1, 0, `${what}, face`);
  assertSliceOutline(side, f0, f1, ARC_DROP, `${what}, underside`);
  const xs = [...face.corners, ...side.corners].map(([x]) => x);
  const ys = [...face.corners, ...side.corners].map(([, y]) => y);
  const box = {
    left: Math.floor(Math.min(...xs)) - 1,
    top: Math.floor(Math.min(...ys)) - 1,
    right: Math.ceil(Math.max(...xs)) + 1,
    bottom: Math.ceil(Math.max(...ys)) + 1,
  };
  h.tiles.forEach((t, i) => {
    const reached = !(t.right <= box.left || t.left >= box.right || t.bottom <= box.top || t.top >= box.bottom);
    assert.equal(calls[i].length > 0, reached, `${what}: tile at ${t.left},${t.top}`);
    if (!reached) return;
    const steps = calls[i].map(([name, arg, rule]) => [name, typeof arg === 'string' ? arg : rule]);
    assert.deepEqual(
      steps.map((words) => words.filter(Boolean).join(' ')),
      ['save', 'clip evenodd', `fillStyle ${ARC_GREEN_SIDE}`, 'fill', 'restore', `fillStyle ${ARC_GREEN}`, 'fill'],
      `${what}: order on tile ${i}`
    );
    const [, clip] = calls[i][1];
    assert.equal(clip.rects.length, 1, 'the clip holds the slice box');
    assert.deepEqual(clip.rects[0], [box.left, box.top, box.right - box.left, box.bottom - box.top]);
    assert.deepEqual(fills(calls[i]), [side, face], 'every tile gets the same slice');
  });
}

test('the tiles are laid out once per holder and scale, over the part of the body the sweep can reach', () => {
  const h = holder();
  assert.equal(sweepReach(h), 0, 'a holder never painted reaches nowhere');
  paintSweep(h, ARC_PTS, 0);
  assert.equal(h.layouts, 1);
  const area = {
    left: Math.min(...h.tiles.map((t) => t.left)),
    top: Math.min(...h.tiles.map((t) => t.top)),
    right: Math.max(...h.tiles.map((t) => t.right)),
    bottom: Math.max(...h.tiles.map((t) => t.bottom)),
  };
  assert.ok(area.left >= 0 && area.top >= 0 && area.right <= 1600 && area.bottom <= 610, JSON.stringify(area));
  // Every corner of the whole sweep's outline lies on some tile.
  const { face, side } = sweepPoints(ARC_PTS, 1);
  for (const [x, y] of [...cornersOf(face), ...cornersOf(side)]) {
    const inside = (x0, x1, v) => v >= x0 && v <= x1;
    const clipped = [Math.min(1600, Math.max(0, x)), Math.min(610, Math.max(0, y))];
    assert.ok(
      h.tiles.some((t) => inside(t.left, t.right, clipped[0]) && inside(t.top, t.bottom, clipped[1])),
      `corner ${x},${y} is on a tile`
    );
  }
  assert.ok(h.tiles.every((t) => t.canvas.width === Math.ceil(t.right - t.left)));

  paintSweep(h, ARC_PTS, 0.3);
  paintSweep(h, ARC_PTS, 0.4);
  assert.equal(h.layouts, 1, 'the same scale keeps its tiles');
  paintSweep(h, ARC_PTS, 0.4, 2);
  assert.equal(h.layouts, 2, 'a new scale lays them out afresh');
  assert.ok(h.tiles.every((t) => t.canvas.width === Math.ceil((t.right - t.left) * 2)));
});

test('a frame paints only the stretch the front moved, from a little behind; a new cycle clears first', () => {
  const h = holder();
  paintSweep(h, ARC_PTS, 0);
  assert.deepEqual(callsOn(h).flat(), [], 'an empty sweep paints nothing');

  paintSweep(h, ARC_PTS, 0.2);
  assert.equal(sweepReach(h), 0.2);
  assertSlicePainted(h, SWEEP_FROM, 0.2, 'the first slice starts where the sweep starts');

  paintSweep(h, ARC_PTS, 0.2);
  assert.deepEqual(callsOn(h).flat(), [], 'the same reach again paints nothing');

  paintSweep(h, ARC_PTS, 0.35);
  assertSlicePainted(h, 0.2 - 0.0015, 0.35, 'the next slice overlaps the last');
  paintSweep(h, ARC_PTS, 0.7);
  assertSlicePainted(h, 0.35 - 0.0015, 0.7, 'and the next');
  assert.equal(sweepReach(h), 0.7);

  // Back to the start: every tile cleared whole, then the new cycle's first slice.
  paintSweep(h, ARC_PTS, 0.15);
  const calls = h.tiles.map((t) => t.ctx.calls.slice());
  h.tiles.forEach((t, i) =>
    assert.deepEqual(calls[i][0], ['clearRect', t.left, t.top, t.right - t.left, t.bottom - t.top])
  );
  h.tiles.forEach((t) => t.ctx.calls.shift());
  assertSlicePainted(h, SWEEP_FROM, 0.15, 'a new cycle starts where the sweep starts');

  paintSweep(h, ARC_PTS, 0);
  assert.deepEqual(
    callsOn(h).map((c) => c.map(([name]) => name)),
    h.tiles.map(() => ['clearRect']),
    'an empty sweep after a full one only clears'
  );
  assert.equal(sweepReach(h), 0);
});

test('holders keep their own reach', () => {
  const [a, b] = [holder(), holder()];
  paintSweep(a, ARC_PTS, 0.5);
  paintSweep(b, ARC_PTS, 0.25);
  assert.deepEqual([sweepReach(a), sweepReach(b)], [0.5, 0.25]);
  callsOn(a);
  paintSweep(a, ARC_PTS, 0.6);
  assertSlicePainted(a, 0.5 - 0.0015, 0.6, 'the first holder goes on from its own reach');
});
