// The page's options, read once from the query string, and the choices that
// follow from them alone: how many panels, which cars, which rotation index.

import { CARS } from './data.js';
import { TYPES } from './screens.js';
import { readSettings } from '../../shared/settings.js';

// The train's length (data.js) and a window's most panels: the host says the same
// (host/core/cars.h, geometry.h), and a test holds the two equal.
export { CARS };
export const MAX_PANELS = 6;
// A count typed into an address by hand is still held to a window's worth of displays.
const MAX_CARS_OPTION = 12;

// Leading white space and sign, then digits; reading stops at the first other character.
// Digits past what a number can hold (hundreds of them) read as unreadable, not as Infinity,
// which would turn car numbers and rotation indices into NaN.
export function readInt(text) {
  const m = /^\s*([+-]?\d+)/.exec(text);
  const value = m ? parseInt(m[1], 10) : NaN;
  return Number.isFinite(value) ? value : NaN;
}

// A key counts with its first value, and only when that value is not empty.
function present(params, key) {
  const v = params.get(key);
  return v === null || v === '' ? null : v;
}

export function readOptions(search) {
  const q = new URLSearchParams(search);

  const settings = readSettings(search);
  // DIM: percent darker, 0 to 80. CLOCK12: true for the 12-hour clock.
  const DIM = settings.dim;
  const CLOCK12 = settings.clock === '12';

  const carsText = present(q, 'cars');
  const carsValue = carsText === null ? NaN : readInt(carsText);
  // A count below 1 means nothing; the window's shape decides instead.
  const cars = carsValue >= 1 ? Math.min(carsValue, MAX_CARS_OPTION) : null;

  const carsetText = present(q, 'carset');
  const carset =
    carsetText === null
      ? []
      : carsetText
          .split(',')
          .map(readInt)
          .filter((c) => c >= 1 && c <= CARS);

  const carText = present(q, 'car');
  const hasCar = carText !== null;
  const carValue = hasCar ? readInt(carText) : NaN;
  const base = carValue >= 1 ? carValue : 1;

  const seatText = present(q, 'seat');
  // SEAT: the rotation index of the leftmost panel.
  let SEAT = 0;
  if (seatText !== null) {
    const v = readInt(seatText);
    SEAT = Number.isNaN(v) ? 0 : v;
  } else if (hasCar) {
    SEAT = base - 1;
  }

  const screenText = present(q, 'screen');
  const screen = TYPES.includes(screenText) ? screenText : null;

  // settings: every setting by name, for a page module that needs one the constants above do not name.
  return { DIM, CLOCK12, settings, cars, carset: carset.length ? carset : null, hasCar, base, SEAT, screen };
}

// How many panels the window shows: the host's count, else (a page opened by hand) its shape's.
export function panelTotal(opts, w, h) {
  return opts.cars ?? panelCount(w, h);
}

// Car numbers of N panels, left to right: the host's, else (a page opened by hand) the page's own.
export function carList(N, opts, random = Math.random) {
  if (opts.carset) return Array.from({ length: N }, (_, i) => opts.carset[i % opts.carset.length]);
  return ownCarList(N, opts, random);
}

// The host hands every page it opens its panels (cars, carset, seat). What follows is only for a
// page opened by hand without them: it decides from the window's shape and the car option.

// One panel per 16:9 share of the window, halves rounding up, 1 to 6.
export function panelCount(w, h) {
  const shares = (w * 9) / (h * 16);
  if (!Number.isFinite(shares)) return 1;
  return Math.min(MAX_PANELS, Math.max(1, Math.floor(shares + 0.5)));
}

function ownCarList(N, opts, random) {
  if (opts.hasCar) return Array.from({ length: N }, (_, i) => ((opts.base - 1 + i) % CARS) + 1);
  if (N === 1) return [1];
  // Front car on the left, last car on the right, random middle cars in order between.
  const middle = [];
  let pool = [];
  for (let k = 0; k < N - 2; k++) {
    // More panels than middle cars: start a fresh draw rather than run dry.
    if (!pool.length) pool = [2, 3, 4, 5, 6, 7, 8, 9, 10];
    middle.push(pool.splice(Math.floor(random() * pool.length), 1)[0]);
  }
  middle.sort((a, b) => a - b);
  return [1, ...middle, CARS];
}
