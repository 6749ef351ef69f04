import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rng } from '../../pages/train/src/rng.js';

const TWO32 = 4294967296;

// First five 32-bit words of Mulberry32, from the generator's reference C form (unsigned 32-bit words).
const KNOWN = [
  [0, [1144304738, 1416247, 958946056, 627933444, 2007157716]],
  [1, [2693262067, 11749833, 2265367787, 4213581821, 4159151403]],
  [7, [50271532, 266108690, 4195786334, 3002305430, 2239590375]],
  [42, [2581720956, 1925393290, 3661312704, 2876485805, 750819978]],
  [4294967295, [3850105811, 813802916, 3073704848, 4054706436, 3630262831]],
  [123456789, [1107202814, 4169434471, 3372958138, 885470128, 1301683845]],
];

const draws = (seed, n) => {
  const r = rng(seed);
  return Array.from({ length: n }, () => r());
};

test('rng gives the published generator\'s words as fractions of 2^32', () => {
  for (const [seed, words] of KNOWN) {
    assert.deepEqual(draws(seed, words.length), words.map((w) => w / TWO32), `seed ${seed}`);
  }
});

test('only the low 32 bits of the seed count', () => {
  const rows = [
    [2 ** 32 + 7, 7],
    [2 ** 32, 0],
    [5 * 2 ** 32 + 42, 42],
    [-1, 4294967295],
    // A minute-count style seed far above 2^32, still exact as a double.
    [1234567 * 2 ** 32 + 123456789, 123456789],
  ];
  for (const [seed, low] of rows) assert.deepEqual(draws(seed, 20), draws(low, 20), `seed ${seed}`);
});

test('every draw is a multiple of 2^-32 in [0, 1), and generators do not share state', () => {
  const a = rng(99);
  const b = rng(99);
  const seen = [];
  for (let i = 0; i < 2000; i++) {
    const v = a();
    assert.ok(v >= 0 && v < 1);
    assert.ok(Number.isInteger(v * TWO32));
    seen.push(v);
  }
  for (let i = 0; i < 2000; i++) assert.equal(b(), seen[i]);
});
