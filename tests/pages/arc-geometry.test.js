// The arc map's curve, station places and band outlines, computed without a document.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  arcGeom,
  arcAt,
  band,
  bandW,
  sweepPoints,
  ARC_PTS,
  ARC_F,
  ARC_END,
  ARC_DROP,
} from '../../pages/train/src/arc-geometry.js';

const near = (got, want, tol, what) => assert.ok(Math.abs(got - want) <= tol, `${what}: ${got}, want ${want} ± ${tol}`);

// The plain definition: the first index from 1 up whose sample has reached f, at most 240.
function arcAtByScan(pts, f) {
  let i = 1;
  while (i < pts.length - 1 && !(pts[i].f >= f)) i++;
  const a = pts[i - 1];
  const b = pts[i];
  const k = (f - a.f) / (b.f - a.f || 1);
  return { x: a.x + (b.x - a.x) * k, y: a.y + (b.y - a.y) * k, ang: (Math.atan2(b.y - a.y, b.x - a.x) * 180) / Math.PI };
}

test('the sample list: 241 samples from the start of the curve to its end, about 1499.2 px long', () => {
  const pts = arcGeom();
  assert.equal(pts.length, 241);
  assert.deepEqual(pts[0], { x: 1000, y: 700, l: 0, f: 0 });
  assert.deepEqual([pts[240].x, pts[240].y, pts[240].f], [-160, -90, 1]);
  near(pts[240].l, 1499.2, 0.05, 'total length');
  for (let i = 1; i < pts.length; i++) assert.ok(pts[i].f > pts[i - 1].f, `fraction grows at ${i}`);
  assert.deepEqual(pts, ARC_PTS, 'the page builds the same list once');
});

test('station fractions and the end of the visible curve are found on the sample list', () => {
  const index = (f) => ARC_PTS.findIndex((p) => p.f === f);
  assert.deepEqual(ARC_F.map(index), [32, 60, 88, 118, 149]);
  [0.0985, 0.1828, 0.2694, 0.3706, 0.4909].forEach((want, j) => near(ARC_F[j], want, 0.0001, `ARC_F[${j}]`));
  assert.equal(index(ARC_END), 214);
  near(ARC_END, 0.8255, 0.0001, 'ARC_END');
});

test('arcAt: stations point up the curve, samples are hit exactly, and the fast search agrees with a scan', () => {
  near(arcAt(ARC_PTS, ARC_F[0]).ang, -111, 0.5, 'angle at the first station');
  near(arcAt(ARC_PTS, ARC_F[4]).ang, -152, 0.5, 'angle at the fifth station');

  const s = ARC_PTS[100];
  const at = arcAt(ARC_PTS, s.f);
  assert.deepEqual([at.x, at.y], [s.x, s.y]);
  const prev = ARC_PTS[99];
  assert.equal(at.ang, (Math.atan2(s.y - prev.y, s.x - prev.x) * 180) / Math.PI, 'angle of the segment ending there');

  const fractions = [-0.5, 0, 1, 1.5, NaN, ...ARC_PTS.map((p) => p.f)];
  for (let i = 0; i <= 5000; i++) fractions.push(i / 5000);
  for (const f of fractions) assert.deepEqual(arcAt(ARC_PTS, f), arcAtByScan(ARC_PTS, f), `f = ${f}`);
});

test('bandW', () => {
  assert.deepEqual([bandW(0), bandW(0.5), bandW(1)], [140, 100, 60]);
});

test('band: 242 points with one decimal, first side out, second side back', () => {
  const pts = band(ARC_PTS, 0, 1).split(' ');
  assert.equal(pts.length, 242);
  for (const p of pts) assert.match(p, /^-?\d+\.\d,-?\d+\.\d$/);
  // At the start the curve runs up and left; the two sides lie 140 px apart across it.
  const [ax, ay] = pts[0].split(',').map(Number);
  const [bx, by] = pts[241].split(',').map(Number);
  near(Math.hypot(ax - bx, ay - by), 140, 0.15, 'width at the start');
  const [cx, cy] = pts[120].split(',').map(Number);
  const [dx, dy] = pts[121].split(',').map(Number);
  near(Math.hypot(cx - dx, cy - dy), 60, 0.15, 'width at the end');
  assert.equal(band(ARC_PTS, 0.2, 0.2).split(' ').length, 242, 'an empty stretch still has every point');
});

test('the underside shows 10.5 px below the band at its start and 4.5 px at its end', () => {
  const face = band(ARC_PTS, 0, 1).split(' ');
  const side = band(ARC_PTS, 0, 1, ARC_DROP).split(' ');
  const drop = (i) => Number(side[i].split(',')[1]) - Number(face[i].split(',')[1]);
  near(drop(0), 10.5, 0.1, 'drop at the start');
  near(drop(241), 10.5, 0.1, 'drop at the start, second side');
  near(drop(120), 4.5, 0.1, 'drop at the end');
  assert.deepEqual(
    side.map((p) => p.split(',')[0]),
    face.map((p) => p.split(',')[0]),
    'the underside is moved straight down'
  );
});

test('sweepPoints: nothing for an empty sweep, else the band from just before the station on', () => {
  assert.deepEqual(sweepPoints(ARC_PTS, 0), { face: '', side: '' });
  assert.deepEqual(sweepPoints(ARC_PTS, 1), {
    face: band(ARC_PTS, ARC_F[0] - 0.002, 1),
    side: band(ARC_PTS, ARC_F[0] - 0.002, 1, ARC_DROP),
  });
});
