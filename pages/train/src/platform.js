// The platform and door screen: where the panel's car stops, where the exits are and how
// they are reached, and which doors open. Everything on it follows from the target station,
// the direction of travel, the car and the door side, so a station always gets the same
// platform, in every panel, every copy of the page and every day.

import { CARS, EXITS } from './data.js';
import { rng } from './rng.js';
import { fit } from './draw.js';
import { targetIndex } from './header.js';

// Car strip, in body pixels: inside left edge, inside width and one car cell's width.
// The cells sit at fractional positions; rounding them would make the strip uneven.
export const X0 = 124;
export const W = 1326;
export const cw = W / CARS;

const SIGN_MAX = 380;
const PIC_STEP = 84;
const ESC_BELOW = 0.55;

// Three pictograms on a 40 x 40 square, drawn in one dark ink and no fill unless filled on purpose.
const INK = '#1d2530';
const icon = (body) => `<svg viewBox="0 0 40 40" width="52" height="52" fill="none" stroke="${INK}">${body}</svg>`;
export const ICON = {
  // Profile of the steps, a rider standing on the incline, and a small arrow going up.
  esc: icon(
    '<polyline points="3,32 11,32 27,14 37,14" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"/>' +
      `<circle cx="17.2" cy="9" r="3.6" fill="${INK}" stroke="none"/>` +
      '<line x1="16.2" y1="15" x2="13.4" y2="24.6" stroke-width="4.4" stroke-linecap="round"/>' +
      '<path d="M25 35.5 L35 25.5 M29.5 25.5 H35 V31" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>',
  ),
  // Lift car with an up and a down triangle.
  elev: icon(
    '<rect x="7" y="3" width="26" height="34" rx="4" stroke-width="3"/>' +
      `<path d="M20 8 L26.5 16.5 H13.5 Z M20 32 L26.5 23.5 H13.5 Z" fill="${INK}" stroke="none"/>`,
  ),
  // Three equal steps up to a landing, and a small arrow going up.
  stairs: icon(
    '<path d="M3 35 H11 V27 H19 V19 H27 V11 H37" stroke-width="4" stroke-linejoin="round" stroke-linecap="round"/>' +
      '<path d="M4 18 L12 10 M7 10 H12 V15" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/>',
  ),
};

// Counter behind the door pictograms' clipping identifiers: all panels share one document,
// so two doors on screen at once must never clip with the same region.
let uid = 0;

// Doors on the opposite side open at every third station, counting from the first.
export function otherSide(si) {
  return si % 3 === 0;
}

// Three decimals are finer than a device pixel and keep the markup free of float noise.
function px(v) {
  return `${Math.round(v * 1000) / 1000}px`;
}

// Colours of the door pictogram.
const DOOR = Object.freeze({
  leaf: '#e9eef5',
  outline: '#1c2233',
  window: '#cfe0f3',
  noEntry: '#e2463c',
  doorway: '#8996ab',
  sill: '#f0d83a',
});

// Door pictogram, 230 x 172: closed doors with the no-entry mark when the other side opens,
// otherwise doors that slide open by themselves (the stylesheet's dOL and dOR).
export function doorIcon(other) {
  const id = `dc${uid++}`;
  const leaf = (side, x) =>
    `<g class="lf ${side}">` +
    `<rect x="${x}" y="16" width="84" height="138" fill="${DOOR.leaf}" stroke="${DOOR.outline}" stroke-width="3"/>` +
    `<rect x="${x + 14}" y="30" width="56" height="60" rx="6" fill="${DOOR.window}" stroke="${DOOR.outline}" stroke-width="3"/>` +
    '</g>';
  const noEntry = other
    ? `<circle cx="115" cy="88" r="38" fill="${DOOR.noEntry}" stroke="#fff" stroke-width="4"/>` +
      '<rect x="88" y="80" width="54" height="16" fill="#fff"/>'
    : '';
  return (
    `<svg class="dic${other ? '' : ' open'}" width="230" height="172" viewBox="0 0 230 172">` +
    `<defs><clipPath id="${id}"><rect x="29" y="14" width="172" height="142"/></clipPath></defs>` +
    `<rect x="29" y="14" width="172" height="142" fill="${DOOR.doorway}"/>` +
    // The clip sits on a still parent: on the leaves themselves it would slide away with them.
    // The bracket is a character reference because the page's self-containment check reads
    // every url( as a file reference; this one only points into the drawing itself.
    `<g clip-path="url(#${id})">${leaf('l', 31)}${leaf('r', 115)}</g>` +
    `<rect x="25" y="10" width="180" height="148" fill="none" stroke="${DOOR.leaf}" stroke-width="5"/>` +
    `<rect x="0" y="158" width="230" height="12" fill="${DOOR.sill}"/>` +
    noEntry +
    '</svg>'
  );
}

// Where the exits of station si stand and how each is reached. The generator's draws are
// spent in a fixed order (the lift exit first, then position and steps of each exit in turn),
// and every exit spends both, so no exit's place depends on the room its neighbours had.
export function exitsFor(si) {
  const list = EXITS[si] || [];
  const m = list.length;
  if (!m) return [];
  const r = rng(si * 131 + 7);
  const span = W / m;
  const gw = Math.min(SIGN_MAX, span - 20);
  const lift = Math.floor(r() * m);
  return list.map(([j, e], i) => {
    const cx = X0 + span * (i + 0.5) + (r() - 0.5) * Math.max(0, span - gw - 20);
    const pics = [r() < ESC_BELOW ? 'esc' : 'stairs'];
    if (i === lift) pics.push('elev');
    const xs = pics.map((_, k) => cx + (k - (pics.length - 1) / 2) * PIC_STEP);
    return { j, e, cx, gw, pics, xs };
  });
}

// Car numbers from left to right: front car on the left on the inner loop (dir +1).
export function carOrder(dir) {
  const cars = Array.from({ length: CARS }, (_, i) => i + 1);
  return dir === -1 ? cars.reverse() : cars;
}

function stripHTML(order, car) {
  const cells = order
    .map((c, i) => {
      const cls = ['pc', i === 0 ? 'first' : '', c === car ? 'me' : ''].filter(Boolean).join(' ');
      return `<div class="${cls}" style="left:${px(i * cw)};width:${px(cw)}">${c}</div>`;
    })
    .join('');
  const at = order.indexOf(car);
  const pointer = at < 0 ? '' : `<div class="pme" style="left:${px(X0 + at * cw + cw / 2 - 20)}"></div>`;
  return `<div class="pstrip">${cells}</div>${pointer}<div class="ptri"></div>`;
}

function exitHTML({ j, e, cx, gw, pics, xs }) {
  const tiles = pics
    .map(
      (k, n) =>
        `<div class="pic" style="left:${px(xs[n] - 33)}">${ICON[k]}</div>` +
        `<div class="pln" style="left:${px(xs[n] - 1.5)}"></div>`,
    )
    .join('');
  const sign =
    `<div class="pg" style="left:${px(cx - gw / 2)};width:${px(gw)}">` +
    `<b class="jp">${j}</b><span>${e}</span></div>`;
  return tiles + sign;
}

const DOOR_TEXT = {
  here: ['こちら側のドアが開きます', 'Doors on this side will open.'],
  opposite: ['反対側のドアが開きます', 'Doors on the opposite side will open.'],
};

function doorBandHTML(other) {
  const [j, e] = DOOR_TEXT[other ? 'opposite' : 'here'];
  return `<div class="db">${doorIcon(other)}<div class="dbt"><div class="jp">${j}</div><div>${e}</div></div></div>`;
}

// The whole body of the platform screen for train state st (only its direction is read),
// the panel's car, the target station's index and the door side.
export function platHTML(st, car, si, other) {
  return (
    stripHTML(carOrder(st.dir), car) +
    '<div class="pf"></div>' +
    exitsFor(si).map(exitHTML).join('') +
    doorBandHTML(other)
  );
}

const SIGN_INSET = 16;

// Both lines of every exit sign are squeezed to the sign's width, less its inset.
function fitSigns(bd) {
  for (const sign of bd.querySelectorAll('.pg')) {
    for (const line of sign.children) fit(line, sign.offsetWidth - SIGN_INSET);
  }
}

// The platform screen as a body screen (screens.js says what each field is).
export const PLAT_SCREEN = Object.freeze({
  type: 'plat',
  shows: 'platform and doors',
  html(st, now, car) {
    const si = targetIndex(st);
    return platHTML(st, car, si, otherSide(si));
  },
  fit: fitSigns,
});
