// The two-engine picture comparison on drawn pictures: what it forgives (anti-aliasing,
// glyphs drifting along a line) and what it catches (a moved, missing or recoloured element,
// a dashed line with other dashes).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compare } from '../browser/picture-diff.js';

const W = 1200;
const H = 80;
const PAPER = [243, 243, 243];
const INK = [27, 30, 36];

function canvas() {
  const rgb = Buffer.alloc(W * H * 3);
  for (let p = 0; p < W * H; p++) rgb.set(PAPER, p * 3);
  return rgb;
}

// Fills [x, x + w) x [y, y + h); a fractional left edge is drawn with partial coverage.
function box(rgb, x, y, w, h, colour = INK) {
  const x0 = Math.floor(x);
  const cover = 1 - (x - x0);
  for (let yy = y; yy < y + h; yy++) {
    for (let xx = x0; xx < Math.ceil(x + w); xx++) {
      const share = xx === x0 ? cover : 1;
      const i = (yy * W + xx) * 3;
      for (let c = 0; c < 3; c++) rgb[i + c] = Math.round(rgb[i + c] * (1 - share) + colour[c] * share);
    }
  }
}

// A line of "glyphs" of uneven widths and gaps, the k-th `drift(k)` px further right, but
// for the one numbered `skip`.
function glyphs(rgb, drift = () => 0, skip = -1) {
  let x = 20;
  for (let k = 0; k < 40; k++) {
    const w = 5 + ((k * 7) % 8);
    if (k !== skip) {
      // Each with a counter of its own, as letters differ.
      box(rgb, x + drift(k), 10, w, 16);
      box(rgb, x + drift(k) + 2, 12 + ((k * 3) % 9), w - 4, 3 + (k % 3), PAPER);
    }
    x += w + 3 + ((k * 5) % 4);
  }
}

function dashes(rgb, dash, period) {
  for (let x = 0; x < W; x += period) box(rgb, x, 60, Math.min(dash, W - x), 4);
}

const cases = [
  { name: 'the same picture', alike: true, draw: () => {} },
  { name: 'edges a fraction of a pixel apart', alike: true, draw: (a, b) => {
    box(a, 100, 30, 40, 20);
    box(b, 100.5, 30, 40, 20);
  } },
  { name: 'a thin line on one pixel or spread over two', alike: true, draw: (a, b) => {
    box(a, 300, 20, 1, 40);
    box(b, 300, 20, 1, 40, [135, 137, 140]);
    box(b, 301, 20, 1, 40, [135, 137, 140]);
  } },
  { name: 'glyphs drifting along a line, 25 px by its end', alike: true, draw: (a, b) => {
    glyphs(a);
    glyphs(b, (k) => Math.round(k * 0.64));
  } },
  { name: 'an element moved 12 px', alike: false, draw: (a, b) => {
    box(a, 700, 20, 60, 40);
    box(b, 712, 20, 60, 40);
  } },
  { name: 'an element missing', alike: false, draw: (a) => box(a, 700, 20, 60, 40) },
  { name: 'an element in another colour', alike: false, draw: (a, b) => {
    box(a, 700, 20, 60, 40);
    box(b, 700, 20, 60, 40, [168, 18, 26]);
  } },
  { name: 'a glyph missing from a drifting line', alike: false, draw: (a, b) => {
    glyphs(a);
    glyphs(b, (k) => Math.round(k * 0.64), 12);
  } },
  { name: 'a dashed line with other dashes', alike: false, draw: (a, b) => {
    dashes(a, 10, 14.4);
    dashes(b, 14.4, 28.8);
  } },
];

for (const { name, alike, draw } of cases) {
  test(`${name}: ${alike ? 'alike' : 'different'}`, () => {
    const a = canvas();
    const b = canvas();
    draw(a, b);
    const result = compare(a, b, W, H);
    assert.equal(result.alike, alike, JSON.stringify({ patches: result.patches, crowded: result.crowded.slice(0, 3) }));
  });
}
