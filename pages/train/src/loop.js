// The loop map: the whole line as a racetrack, with the next thirteen stations' minutes
// and the train creeping along the track.
//
// Positions along the track are path positions s: the distance along the centre line from
// the right end of the top straight, running left along the top, down round the left end,
// right along the bottom and up round the right end. Increasing s is the way of increasing
// station index (direction +1).

import { S, n, BIG, TRAIN_RED, MAP_INK } from './data.js';
import { wrap, mins } from './clock.js';
import { withinPeriod } from './period.js';
import { BODY_W, BODY_H } from './layout.js';

const TRACK_GREEN = '#4dab2c';
const NEXT_STATION_FILL = '#f4d43a';
const STATION_EDGE = '#3a3d44';

// Station names stand above the top straight, ending this low in the body, and below the
// bottom straight, starting this low; an English name reaches this far past its station.
const ENGLISH_LABEL = Object.freeze({ aboveEndsAt: 172, belowStartsAt: 404, overhang: 6 });
const KANJI_LABEL = Object.freeze({ aboveEndsAt: 168, belowStartsAt: 408 });

// The track's centre line in body pixels: xL and xR, the ends of the two straights; yT and
// yB, the top and bottom straights; r and cy, the radius and centre height of the two round
// ends; L, a straight's length; P, the whole loop's length (the period of a path position).
function trackGeometry() {
  const xL = 130;
  const xR = 1470;
  const yT = 206;
  const yB = 370;
  const r = (yB - yT) / 2;
  const L = xR - xL;
  return Object.freeze({ xL, xR, yT, yB, r, cy: (yT + yB) / 2, L, P: 2 * L + 2 * Math.PI * r });
}

export const LPG = trackGeometry();

// Fifteen stations share each straight, 1180 px from first to last.
export const SPX = 1180 / 14;

export function onTop(idx) {
  return idx >= 1 && idx <= 15;
}

export function loopX(idx) {
  if (onTop(idx)) return 1390 - (idx - 1) * SPX;
  // Tōkyō closes the bottom row, after Yūrakuchō.
  const m = idx === 0 ? 14 : idx - 16;
  return 210 + m * SPX;
}

export function loopS(idx) {
  const { xL, xR, L, r } = LPG;
  const x = loopX(idx);
  return onTop(idx) ? xR - x : L + Math.PI * r + (x - xL);
}

const DEG = 180 / Math.PI;

// The centre line's point at path position s (any number) and the direction of increasing s
// there, a in degrees: 0 right, 90 down, 180 left, -90 up.
export function loopPt(s) {
  const { xL, xR, yT, yB, r, cy, L, P } = LPG;
  let t = withinPeriod(s, P);
  if (t < L) return { x: xR - t, y: yT, a: 180 };
  t -= L;
  if (t < Math.PI * r) {
    const phi = t / r;
    return { x: xL - r * Math.sin(phi), y: cy - r * Math.cos(phi), a: 180 - phi * DEG };
  }
  t -= Math.PI * r;
  if (t < L) return { x: xL + t, y: yB, a: 0 };
  t -= L;
  const phi = t / r;
  return { x: xR + r * Math.sin(phi), y: cy + r * Math.cos(phi), a: -phi * DEG };
}

// Where the train marker stands and how it is turned. Standing, it is never turned;
// running, it moves at an even pace along the leg and points the way the train goes.
export function loopMarker(st) {
  const { P } = LPG;
  const sa = loopS(st.from);
  if (st.phase === 'now') {
    const { x, y } = loopPt(sa);
    return { x, y, a: 0 };
  }
  const sb = loopS(st.to);
  const s = st.dir > 0 ? sa + withinPeriod(sb - sa, P) * st.p : sa - withinPeriod(sa - sb, P) * st.p;
  const { x, y, a } = loopPt(s);
  return { x, y, a: st.dir > 0 ? a : a + 180 };
}

// Two decimals are plenty for canvas pixels and keep the markup free of float noise.
function num(v) {
  return Math.round(v * 100) / 100;
}

function trackPath() {
  const { xL, xR, yT, yB, r } = LPG;
  return `M${xR} ${yT}H${xL}A${r} ${r} 0 0 0 ${xL} ${yB}H${xR}A${r} ${r} 0 0 0 ${xR} ${yT}Z`;
}

// Two open chevrons across the band at the outermost points of the ends.
function chevronPath(dir) {
  const { cy } = LPG;
  const d = 9 * dir;
  return `M16 ${cy}L48 ${cy + d}L80 ${cy}M1520 ${cy}L1552 ${cy - d}L1584 ${cy}`;
}

// How many stations ahead of `from` idx lies, the way the train runs.
function stationsAhead(st, idx) {
  return st.dir > 0 ? wrap(idx - st.from) : wrap(st.from - idx);
}

function stationMark(st, idx, p) {
  const j = stationsAhead(st, idx);
  const x = num(p.x);
  const y = num(p.y);
  if (j >= 1 && j <= 13) {
    const fill = j === 1 ? NEXT_STATION_FILL : '#fff';
    return (
      `<circle cx="${x}" cy="${y}" r="22" fill="${fill}" stroke="${STATION_EDGE}" stroke-width="2"/>` +
      `<text x="${x}" y="${num(p.y + 9)}" text-anchor="middle" font-size="26" font-weight="700" fill="${MAP_INK}">${mins(st.eta[j])}</text>`
    );
  }
  // The station stood at carries the standing marker instead.
  if (j === 0 && st.phase === 'now') return '';
  return `<circle cx="${x}" cy="${y}" r="11" fill="#fff"/>`;
}

const MARKER_STANDING =
  `<rect x="-20" y="-20" width="40" height="40" rx="5" fill="${TRAIN_RED}" stroke="#fff" stroke-width="3"/>` +
  '<circle r="7" fill="#fff"/>';
const MARKER_RUNNING =
  `<polygon points="-10,-28 14,0 -10,28 -26,28 -2,0 -26,-28" fill="${TRAIN_RED}" stroke="#fff" stroke-width="3" stroke-linejoin="round"/>`;

// Placed by the marker update on every tick, so the markup gives it no position.
function markerHTML(phase) {
  return `<g class="lm">${phase === 'now' ? MARKER_STANDING : MARKER_RUNNING}</g>`;
}

// A long English name with a space is set on two lines at its first space.
export function englishName(e) {
  return e.length > 12 && e.includes(' ') ? e.replace(' ', '<br>') : e;
}

function englishLabel(idx, p) {
  const big = BIG.has(idx) ? ' big' : '';
  const name = englishName(S[idx].e);
  const { aboveEndsAt, belowStartsAt, overhang } = ENGLISH_LABEL;
  if (onTop(idx)) {
    return `<div class="le${big}" style="left:${num(p.x - overhang)}px;bottom:${BODY_H - aboveEndsAt}px">${name}</div>`;
  }
  return `<div class="le b${big}" style="right:${num(BODY_W - p.x - overhang)}px;top:${belowStartsAt}px">${name}</div>`;
}

// A kanji name split into the columns it is stacked in: a long name goes in two,
// its first two characters and the rest.
export function kanjiColumns(k) {
  const chars = [...k];
  return chars.length > 5 ? [chars.slice(0, 2), chars.slice(2)] : [chars];
}

// Column height for a station on top or at the bottom.
function columnHeight(top) {
  return top ? 160 : 148;
}

// Text size of a stacked name: the longest column fills its height, up to 36 px.
export function kanjiSize(k, top) {
  const longest = Math.max(...kanjiColumns(k).map((c) => c.length));
  return Math.min(36, columnHeight(top) / longest / 1.14);
}

// Stacked upright, the long-vowel mark would lie across the column; a bar stands in for it.
function stackedChar(ch) {
  return `<span>${ch === 'ー' ? '｜' : ch}</span>`;
}

function japaneseLabel(idx, p) {
  const top = onTop(idx);
  const { k } = S[idx];
  const cls = `lj jp${top ? '' : ' b'}${BIG.has(idx) ? ' big' : ''}`;
  const place = top ? `bottom:${BODY_H - KANJI_LABEL.aboveEndsAt}px` : `top:${KANJI_LABEL.belowStartsAt}px`;
  const cols = kanjiColumns(k)
    .map((col) => `<div class="vc">${col.map(stackedChar).join('')}</div>`)
    .join('');
  return `<div class="${cls}" style="left:${num(p.x)}px;${place};font-size:${num(kanjiSize(k, top))}px">${cols}</div>`;
}

const FOOT_EN = 'Transfer and waiting times are not included. Times may differ by train.';
const FOOT_JP = 'のりかえ、待合せ時間は含まれません。電車により多少時間が異なります。';

export function loopHTML(st, en) {
  const marks = [];
  const labels = [];
  for (let idx = 0; idx < n; idx++) {
    const p = loopPt(loopS(idx));
    marks.push(stationMark(st, idx, p));
    labels.push(en ? englishLabel(idx, p) : japaneseLabel(idx, p));
  }
  const svg =
    `<svg class="lp" width="${BODY_W}" height="${BODY_H}" viewBox="0 0 ${BODY_W} ${BODY_H}">` +
    `<path d="${trackPath()}" fill="none" stroke="${TRACK_GREEN}" stroke-width="64"/>` +
    `<path d="${chevronPath(st.dir)}" fill="none" stroke="#fff" stroke-width="3"/>` +
    marks.join('') +
    markerHTML(st.phase) +
    '</svg>';
  const foot = en ? `<div class="foot">${FOOT_EN}</div>` : `<div class="foot jp">${FOOT_JP}</div>`;
  return svg + labels.join('') + foot;
}

// The moving part of a new loop map, kept on its panel record: lm, the train marker's group,
// and markerTransform, the transform last written on it.
function loopParts(bd) {
  return { lm: bd.querySelector('.lm'), markerTransform: null };
}

// The marker glides along the track on every tick: moved first, then turned.
function placeMarker(P, st) {
  if (!P.lm) return;
  const { x, y, a } = loopMarker(st);
  const t = `translate(${num(x)} ${num(y)}) rotate(${num(a)})`;
  if (P.markerTransform === t) return;
  P.lm.setAttribute('transform', t);
  P.markerTransform = t;
}

// The loop map as a body screen (screens.js says what each field is), in either language.
function loopScreen(type, shows, en, english) {
  return Object.freeze({
    type,
    shows,
    english,
    html: (st) => loopHTML(st, en),
    key: (st) => [mins(st.eta[1])],
    parts: loopParts,
    tick: placeMarker,
  });
}

export const LOOP_SCREENS = [
  loopScreen('loop', 'loop map, Japanese', false, 'loopE'),
  loopScreen('loopE', 'loop map, English', true),
];
