// The transfer marks and the transfer screen: pure markup from the line tables.

import { S, XF } from './data.js';
import { fit } from './draw.js';
import { targetIndex } from './header.js';

const GRID_MAX = 9;
const COLS = 3;
const MARK = 60;
// The grid's cells in body pixels: the first one's left edge, and the steps to the next
// column and the next row.
const GRID_LEFT = 150;
const COL_STEP = 470;
const ROW_STEP = 155;
// A full grid's top; a grid with fewer rows stands this much lower per row it lacks.
const GRID_TOP = 120;
const TOP_PER_MISSING_ROW = 70;

// Two decimals are plenty for CSS pixels and keep float noise out of the markup.
function px(v) {
  return `${Math.round(v * 100) / 100}px`;
}

// The name of transfer line k, in English when en is true, otherwise in Japanese.
export function lineName(k, en) {
  const [, , , ja, english] = XF[k];
  return en ? english : ja;
}

// One connecting line's symbol in its colour: a ringed circle (c), an outlined
// square (o) or a filled square (s), sz canvas pixels high.
export function mark(k, sz) {
  const [symbol, colour, style] = XF[k];
  const size = px(sz);
  const font = px(sz * ([...symbol].length > 1 ? 0.44 : 0.52));
  const box =
    style === 'c' ? `width:${size};height:${size}` : `height:${size};min-width:${size}`;
  const face =
    style === 's'
      ? `background:${colour}`
      : style === 'o'
        ? `border-color:${colour};color:${colour}`
        : `border-color:${colour}`;
  return `<span class="mk ${style}" style="${box};font-size:${font};${face}">${symbol}</span>`;
}

// Rows stand lower the fewer there are, so the grid keeps to the middle of the body.
function gridTop(rows) {
  return GRID_TOP + (GRID_MAX / COLS - rows) * TOP_PER_MISSING_ROW;
}

function itemHTML(k, i, top0) {
  const left = GRID_LEFT + (i % COLS) * COL_STEP;
  const top = top0 + Math.floor(i / COLS) * ROW_STEP;
  return (
    `<div class="xi" style="left:${left}px;top:${top}px">${mark(k, MARK)}` +
    `<div class="xt"><span class="xj jp">${lineName(k, false)}</span><span class="xe">${lineName(k, true)}</span></div></div>`
  );
}

// The transfer screen for station record s: the title bar and up to nine lines.
export function xferHTML(s) {
  const lines = s.t.slice(0, GRID_MAX);
  const top0 = gridTop(Math.ceil(lines.length / COLS));
  const bar = '<div class="sub"><span class="jp">のりかえ案内</span><span>Transfer</span></div>';
  return bar + lines.map((k, i) => itemHTML(k, i, top0)).join('');
}

const NAME_ROOM = 370;

// The transfer screen as a body screen (screens.js says what each field is): the target
// station's lines, their Japanese names squeezed to the room beside the mark.
export const XFER_SCREEN = Object.freeze({
  type: 'xfer',
  shows: 'transfers',
  html: (st) => xferHTML(S[targetIndex(st)]),
  fit(bd) {
    for (const name of bd.querySelectorAll('.xi .xj')) fit(name, NAME_ROOM);
  },
});
