// The header: destination, status words, code and badge, station name, clock, car number.
// The *HTML functions are pure; updateHeader writes each slot only when it changed.

import { S, CODE3, HUBS } from './data.js';
import { wrap } from './clock.js';
import { set, fit, pad, jyb, spaced } from './draw.js';

// The three languages of a beat (`lp` wherever one is passed).
export const KANJI = 0;
export const KANA = 1;
export const ENGLISH = 2;

const BEAT_MS = 4000;
const DEST_ROOM = 380;
const NAME_ROOM = 790;
const BADGE = 132;

const STATUS = {
  next: ['次は', 'つぎは', 'Next'],
  soon: ['まもなく', 'まもなく', 'Arriving at'],
  now: ['ただいま', 'ただいま', 'Now stopping at'],
};

// The language beat changes every 4 s, at the same moment in every window.
export function beat(now) {
  return Math.floor(now / BEAT_MS) % 3;
}

// Stood at while stopping, otherwise the station being approached.
export function targetIndex(st) {
  return st.phase === 'now' ? st.from : st.to;
}

// The next two hubs ahead; a hub being approached counts, a hub stood at does not.
export function destHubs(st) {
  const found = [];
  let c = st.phase === 'now' ? wrap(st.from + st.dir) : st.to;
  for (let step = 0; step < S.length && found.length < 2; step++) {
    if (HUBS.includes(c)) found.push(c);
    c = wrap(c + st.dir);
  }
  return found;
}

export function destHTML(hubs, lp) {
  const [a, b] = hubs.map((i) => S[i]);
  if (lp === ENGLISH) {
    return (
      '<div class="de"><div class="d1">Bound for</div>' +
      `<span class="d2">${a.e} &amp;</span><br><span class="d2">${b.e}</span></div>`
    );
  }
  return `<div class="dj jp"><span class="dk">${a.k}・${b.k}</span><div class="ds">方面</div></div>`;
}

export function statHTML(phase, lp) {
  const word = STATUS[phase][lp];
  return lp === ENGLISH ? word : `<span class="jp">${word}</span>`;
}

export function nameHTML(tgt, lp) {
  if (lp === KANJI) return `<span class="k jp">${spaced(tgt.k)}</span>`;
  if (lp === KANA) return `<span class="h jp">${tgt.h}</span>`;
  return `<span class="e">${tgt.e}</span>`;
}

// hh and mm are local time; the 24-hour clock leaves the hour unpadded.
export function clockHTML(hh, mm, lp, clock12) {
  if (!clock12) return `${hh}:${pad(mm)}`;
  const h12 = hh % 12 || 12;
  if (lp === ENGLISH) return `${h12}:${pad(mm)}<span class="ap">${hh < 12 ? 'AM' : 'PM'}</span>`;
  return `<span class="ap jp">${hh < 12 ? '午前' : '午後'}</span>${h12}:${pad(mm)}`;
}

export function carHTML(car, lp) {
  if (lp === ENGLISH) return `<div class="cl">Car No.</div><div class="cn">${car}</div>`;
  return `<div class="cn">${car}</div><div class="gs jp">号車</div>`;
}

export function updateHeader(P, st, now, clock12) {
  const lp = beat(now);
  const time = new Date(now);
  const hh = time.getHours();
  const mm = time.getMinutes();
  // Everything the header's markup depends on: ticks in between leave it alone unread.
  const key = `${lp}|${st.phase}|${st.from}|${st.to}|${st.dir}|${hh}|${mm}`;
  if (P.headerKey === key) return;
  P.headerKey = key;
  const tIdx = targetIndex(st);
  const tgt = S[tIdx];

  if (set(P.dest, destHTML(destHubs(st), lp))) {
    for (const el of P.dest.querySelectorAll('.dk, .d2')) fit(el, DEST_ROOM);
  }
  set(P.stat, statHTML(st.phase, lp));

  const code = CODE3[tIdx] || '';
  set(P.c3, code);
  // Without a code the badge moves up into the code's place.
  if (P.jyh.classList.contains('noc') !== !code) P.jyh.classList.toggle('noc', !code);
  set(P.jyh, jyb(tgt.num, BADGE));

  if (set(P.nm, nameHTML(tgt, lp))) fit(P.nm.firstElementChild, NAME_ROOM);

  set(P.clock, clockHTML(hh, mm, lp, clock12));
  set(P.carn, carHTML(P.car, lp));
}
