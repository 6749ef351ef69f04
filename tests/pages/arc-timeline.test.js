// The arc map's motion at given moments, computed without a document.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arcFrame, ease } from '../../pages/train/src/arc-timeline.js';
import { arcAt, ARC_PTS, ARC_F, ARC_END } from '../../pages/train/src/arc-geometry.js';

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: ${got}, want ${want} ± ${tol}`);

test('ease', () => {
  const rows = [
    [0, 0],
    [0.25, 0.125],
    [0.5, 0.5],
    [0.75, 0.875],
    [1, 1],
  ];
  for (const [u, want] of rows) near(ease(u), want, 1e-12, `ease(${u})`);
});

test('the arrow: glide, rest and fade while running; still at its station while standing', () => {
  const moving = { pts: ARC_PTS, moving: true };
  const standing = { pts: ARC_PTS, moving: false };
  const station = arcAt(ARC_PTS, ARC_F[0]);
  const atStation = `translate(${station.x.toFixed(2)} ${station.y.toFixed(2)}) rotate(${station.ang.toFixed(2)}) scale(1.0658)`;

  const parse = (tr) => tr.match(/-?[\d.]+/g).map(Number);
  const end = parse(arcFrame(moving, 1820).transform);
  near(end[0], 943.6, 0.05, 'glide end x');
  near(end[1], 520.9, 0.05, 'glide end y');
  near(end[3], 1.051, 0.0005, 'glide end scale');
  const endFraction = ARC_F[0] + (ARC_F[1] - ARC_F[0]) * 0.32;
  near(endFraction, 0.1255, 0.0001, 'glide end fraction');

  const rows = [
    // now (ms), transform (null: neither at the station nor at the end), opacity
    [0, atStation, '1'],
    [910, null, '1'],
    [1820, arcFrame(moving, 1820).transform, '1'],
    [2235, arcFrame(moving, 1820).transform, '1'],
    [2418, arcFrame(moving, 1820).transform, '0.5'],
    [2599, arcFrame(moving, 1820).transform, '0.003'],
    [2600, atStation, '1'],
    [2600 * 1000 + 2418, arcFrame(moving, 1820).transform, '0.5'],
  ];
  for (const [now, transform, opacity] of rows) {
    const fr = arcFrame(moving, now);
    if (transform) assert.equal(fr.transform, transform, `transform at ${now}`);
    else assert.ok(![atStation, end].includes(fr.transform), `gliding at ${now}`);
    assert.equal(fr.opacity, opacity, `opacity at ${now}`);
  }
  for (const now of [0, 910, 1820, 2418, 123456.7]) {
    const fr = arcFrame(standing, now);
    assert.deepEqual([fr.transform, fr.opacity], [atStation, '1'], `standing at ${now}`);
  }
});

test('the sweep: empty at the start of each cycle, runs to the end of the curve, then holds the whole band', () => {
  const arc = { pts: ARC_PTS, moving: true };
  const half = ARC_F[0] + (ARC_END - ARC_F[0]) / 2;
  const rows = [
    [0, 0],
    [4200, 0],
    [4200 * 5000, 0],
    [945, half],
    [1889, null],
    [1890, 1],
    [4199, 1],
  ];
  for (const [now, want] of rows) {
    const { sweep } = arcFrame(arc, now);
    if (want === null) assert.ok(sweep > half && sweep < ARC_END, `running at ${now}: ${sweep}`);
    else near(sweep, want, 1e-12, `reach at ${now}`);
  }
  // The first frames of a cycle stay empty until the front is past the station.
  assert.equal(arcFrame(arc, 4200 + 1).sweep, 0);
});
