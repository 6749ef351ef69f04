// Which body screen a panel shows, and when its body has to be drawn again.
// Everything here is a pure function of the train state, the wall-clock time and
// the panel's rotation index, so neighbouring panels in separate windows agree.

import { S } from './data.js';
import { mins } from './clock.js';
import { targetIndex } from './header.js';
import { infoBlock, infoPage } from './info.js';
import { withinPeriod } from './period.js';
import { SCREENS, TYPES } from './screens.js';

export { TYPES };

export const SCREEN_MS = 8000;

// Pools by phase and by whether the target station has connecting lines.
export const POOLS = {
  next: { xfer: ['arc', 'loop', 'info'], none: ['arc', 'loop', 'info'] },
  soon: { xfer: ['plat', 'xfer', 'arc'], none: ['plat', 'arc', 'loop'] },
  now: { xfer: ['arc', 'loop', 'xfer', 'info'], none: ['arc', 'loop', 'info'] },
};

// A `screen` value that names no screen gets a page that lists the names there are.
export const UNKNOWN = '?';

export function poolFor(st) {
  const tgt = S[targetIndex(st)];
  return POOLS[st.phase][tgt.t.length ? 'xfer' : 'none'];
}

// Steps every 8 s, at a moment when the language beat steps too.
export function screenBeat(now) {
  return Math.floor(now / SCREEN_MS);
}

// The `screen` option as the rotation needs it: null when absent, the type when it
// names one, otherwise UNKNOWN.
export function screenOption(search) {
  const raw = new URLSearchParams(search).get('screen');
  if (raw === null || raw === '') return null;
  return { type: TYPES.includes(raw) ? raw : UNKNOWN };
}

// The screen type of the panel with rotation index i at time now. Each time a panel
// has gone once round its pool, the maps switch language.
export function typeFor(st, now, i, screen = null) {
  if (screen) return screen.type;
  const pool = poolFor(st);
  const m = pool.length;
  const k = screenBeat(now) + i;
  const type = pool[withinPeriod(k, m)];
  const english = withinPeriod(Math.floor(k / m), 2) === 1;
  return english && (type === 'arc' || type === 'loop') ? `${type}E` : type;
}

export function isMap(type) {
  return type.startsWith('arc') || type.startsWith('loop');
}

// Everything a body's markup depends on; while the key stays the same the body is left alone.
export function renderKey(type, st, now) {
  if (type === UNKNOWN) return UNKNOWN;
  const key = [type, st.from, st.to, st.dir, st.phase];
  if (isMap(type)) key.push(mins(st.eta[1]));
  if (type === 'info') key.push(infoBlock(now), infoPage(now));
  return key.join('|');
}

// What a mistyped `screen` value shows: the names that work. The name as typed stays in
// the address bar; nothing from the query is written into the page.
export function unknownHTML() {
  const rows = SCREENS.map(({ type, shows }) => `<div class="hr"><b>screen=${type}</b><span>${shows}</span></div>`).join('');
  return (
    '<div class="sub"><span>No screen has this name</span></div>' +
    `<div class="help">${rows}<div class="hr"><span>Leave the option out to let the screens rotate.</span></div></div>`
  );
}
