// Transfer marks and the transfer screen's markup.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S, XF } from '../../pages/train/src/data.js';
import { mark, xferHTML } from '../../pages/train/src/xfer.js';

const station = (e) => S.find((s) => s.e === e);

// The parts of one mark's markup: classes, style declarations, text.
function parseMark(html) {
  const m = /^<span class="mk ([cos])" style="([^"]*)">([^<]*)<\/span>$/.exec(html);
  assert.ok(m, html);
  const style = Object.fromEntries(m[2].split(';').map((d) => d.split(':')));
  return { style: m[1], css: style, text: m[3] };
}

// Items of the grid in order: place, mark and both names.
function items(html) {
  const re =
    /<div class="xi" style="left:(\d+)px;top:(\d+)px">(<span class="mk[^>]*>[^<]*<\/span>)<div class="xt"><span class="xj jp">([^<]*)<\/span><span class="xe">([^<]*)<\/span><\/div><\/div>/g;
  return [...html.matchAll(re)].map(([, left, top, mk, ja, en]) => ({ left: +left, top: +top, mk, ja, en }));
}

const BAR = '<div class="sub"><span class="jp">のりかえ案内</span><span>Transfer</span></div>';

test('mark: three styles with their sizes, colours and font ratios', () => {
  const rows = [
    // key, size, style letter, declarations, text
    ['SK', 60, 's', { height: '60px', 'min-width': '60px', 'font-size': '31.2px', background: '#1f5fa8' }, '新'],
    ['JK', 60, 'o', { height: '60px', 'min-width': '60px', 'font-size': '26.4px', 'border-color': '#00a7db', color: '#00a7db' }, 'JK'],
    ['M', 60, 'c', { width: '60px', height: '60px', 'font-size': '31.2px', 'border-color': '#f62e36' }, 'M'],
    // A two-letter circle keeps its fixed size; only the smaller text makes it fit.
    ['SA', 60, 'c', { width: '60px', height: '60px', 'font-size': '26.4px', 'border-color': '#e57fa4' }, 'SA'],
    // The arc map's transfer box.
    ['JC', 34, 'o', { height: '34px', 'min-width': '34px', 'font-size': '14.96px', 'border-color': '#f15a22', color: '#f15a22' }, 'JC'],
    ['TX', 34, 's', { height: '34px', 'min-width': '34px', 'font-size': '14.96px', background: '#c1272d' }, 'TX'],
    ['G', 34, 'c', { width: '34px', height: '34px', 'font-size': '17.68px', 'border-color': '#f39700' }, 'G'],
    // Fractional sizes are allowed.
    ['R', 33.5, 's', { height: '33.5px', 'min-width': '33.5px', 'font-size': '17.42px', background: '#00418e' }, 'R'],
  ];
  for (const [k, sz, style, css, text] of rows) {
    assert.deepEqual(parseMark(mark(k, sz)), { style, css, text }, `${k} at ${sz}`);
  }
});

test('every transfer line has a mark in the style its table row gives', () => {
  for (const [k, [symbol, , style]] of Object.entries(XF)) {
    const m = parseMark(mark(k, 60));
    assert.equal(m.style, style, k);
    assert.equal(m.text, symbol, k);
  }
});

test('Tōkyō: two rows, the Marunouchi Line alone in the left column of the second', () => {
  const html = xferHTML(station('Tōkyō'));
  assert.ok(html.startsWith(BAR), html);
  const got = items(html);
  assert.deepEqual(
    got.map(({ left, top, ja, en }) => [left, top, ja, en]),
    [
      [150, 190, '中央線', 'Chūō Line'],
      [620, 190, '京浜東北線', 'Keihin-Tōhoku Line'],
      [1090, 190, '新幹線', 'Shinkansen'],
      [150, 345, '丸ノ内線', 'Marunouchi Line'],
    ],
  );
  assert.deepEqual(got.map((it) => it.mk), ['JC', 'JK', 'SK', 'M'].map((k) => mark(k, 60)));
  assert.equal(html.length, BAR.length + got.reduce((n, it) => n + itemLength(it), 0));
});

// Length of an item's markup, so the tests notice anything between the items.
function itemLength(it) {
  return `<div class="xi" style="left:${it.left}px;top:${it.top}px">${it.mk}<div class="xt"><span class="xj jp">${it.ja}</span><span class="xe">${it.en}</span></div></div>`.length;
}

test('Shinjuku: nine lines in three full rows', () => {
  const got = items(xferHTML(station('Shinjuku')));
  assert.equal(got.length, 9);
  assert.deepEqual(
    got.map(({ left, top }) => [left, top]),
    [120, 275, 430].flatMap((top) => [150, 620, 1090].map((left) => [left, top])),
  );
  assert.deepEqual(
    got.map((it) => it.en),
    station('Shinjuku').t.map((k) => XF[k][4]),
  );
});

test('row tops follow the number of lines; lists longer than nine are cut', () => {
  const rows = [
    [1, [260]],
    [3, [260]],
    [4, [190, 345]],
    [6, [190, 345]],
    [7, [120, 275, 430]],
    [9, [120, 275, 430]],
    [12, [120, 275, 430]],
  ];
  const keys = Object.keys(XF);
  for (const [count, tops] of rows) {
    const got = items(xferHTML({ t: keys.slice(0, count) }));
    assert.equal(got.length, Math.min(9, count), `${count} lines`);
    assert.deepEqual([...new Set(got.map((it) => it.top))], tops, `${count} lines`);
    assert.deepEqual(got.map((it) => it.en), keys.slice(0, Math.min(9, count)).map((k) => XF[k][4]));
  }
});

test('Ōtsuka: one line, a two-letter circle; Mejiro and Shin-Ōkubo: only the title bar', () => {
  const got = items(xferHTML(station('Ōtsuka')));
  assert.deepEqual(
    got.map(({ left, top, ja }) => [left, top, ja]),
    [[150, 260, '都電荒川線']],
  );
  assert.deepEqual(parseMark(got[0].mk).css, { width: '60px', height: '60px', 'font-size': '26.4px', 'border-color': '#e57fa4' });
  for (const name of ['Mejiro', 'Shin-Ōkubo']) assert.equal(xferHTML(station(name)), BAR, name);
});
