// Which body screen a panel shows, and when its body has to be drawn again.
// Everything here is a pure function of the train state, the wall-clock time and
// the panel's rotation index, so neighbouring panels in separate windows agree.

import { S } from './data.js';
import { targetIndex } from './header.js';
import { withinPeriod } from './period.js';
import { SCREENS, TYPES, POOLS } from './screens.js';

export { TYPES, POOLS };

const SCREEN_MS = 8000;

// A `screen` value that names no screen gets a page that lists the names there are.
export const UNKNOWN = '?';

// The declaration of each screen by its type, the page for a mistyped name included.
const BY_TYPE = new Map(SCREENS.map((screen) => [screen.type, screen]));
BY_TYPE.set(UNKNOWN, Object.freeze({ type: UNKNOWN, shows: '', html: unknownHTML }));

export function screenOf(type) {
  return BY_TYPE.get(type);
}

export function poolFor(st) {
  const tgt = S[targetIndex(st)];
  return POOLS[st.phase][tgt.t.length ? 'xfer' : 'none'];
}

// Steps every 8 s, at a moment when the language beat steps too.
function screenBeat(now) {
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
  return (english && screenOf(type)?.english) || type;
}

// Everything a body's markup depends on; while the key stays the same the body is left alone.
export function renderKey(type, st, now) {
  if (type === UNKNOWN) return UNKNOWN;
  const key = [type, st.from, st.to, st.dir, st.phase];
  const more = screenOf(type)?.key;
  if (more) key.push(...more(st, now));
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
