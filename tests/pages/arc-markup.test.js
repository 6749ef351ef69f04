// The arc map's markup for given train states: layers, circles, labels, transfer box, footnote.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { arcHTML } from '../../pages/train/src/arc.js';
import { arcAt, band, ARC_PTS, ARC_F, ARC_DROP } from '../../pages/train/src/arc-geometry.js';
import { S } from '../../pages/train/src/data.js';
import { getState, wrap } from '../../pages/train/src/clock.js';

const SHINJUKU = 16;
const MEJIRO = 13;
const SHIN_OKUBO = 15;

// A train state with stations from `first` on in direction dir, times in minutes.
function state({ first, dir = 1, phase = 'next', etaMin = [0, 2, 4, 6, 8] }) {
  const O = Array.from({ length: 30 }, (_, j) => wrap(first + dir * j));
  const eta = etaMin.map((m) => m * 60000);
  return phase === 'now'
    ? { dir, O, from: first, to: first, phase, p: 0, eta }
    : { dir, O, from: first, to: O[1], phase, p: 0.5, eta };
}

// The picture: the still band's drawing, the sweep's canvas, the drawing of circles and arrow.
const svgOf = (html) => html.slice(0, html.lastIndexOf('</svg>') + 6);
const afterSvg = (html) => html.slice(html.lastIndexOf('</svg>') + 6);

test('layers in order: the band with the sweep outlines, the canvas of the sweep, circles and counts, the arrow last', () => {
  const html = arcHTML(getState(0), true);
  const svg = svgOf(html);
  const drawingOpen = '<svg class="arcs" width="1600" height="610" viewBox="0 0 1600 610">';
  assert.ok(svg.startsWith(drawingOpen));
  // The sweep is painted between the band and what stands on it.
  const canvasAt = svg.indexOf('</svg><div class="asw"></div>' + drawingOpen);
  assert.ok(canvasAt > svg.indexOf('class="ag"') && canvasAt < svg.indexOf('<circle'));
  const polys = [...svg.matchAll(/<polygon( class="(\w+)")? points="([^"]*)" fill="([^"]*)"/g)].map((m) => [
    m[2] ?? '',
    m[3],
    m[4],
  ]);
  const f0 = ARC_F[0];
  // The sweep's outlines are empty until the first frame draws them.
  assert.deepEqual(polys.slice(0, 6), [
    ['', band(ARC_PTS, 0, 1, ARC_DROP), '#5f656f'],
    ['', band(ARC_PTS, 0, f0, ARC_DROP), '#2c7417'],
    ['agd', '', '#2c7417'],
    ['', band(ARC_PTS, 0, 1), '#8b929e'],
    ['', band(ARC_PTS, 0, f0), '#45a72b'],
    ['ag', '', '#45a72b'],
  ]);
  // Circles and counts come after the band and before the arrow, which is drawn last.
  assert.ok(svg.indexOf('<g class="am">') > svg.lastIndexOf('<text'));
  assert.match(
    svg,
    /<g class="am"><polygon points="-34,-30 12,-30 36,0 12,30 -34,30" fill="#a8121a" stroke="#5c0a0f" stroke-width="3" stroke-linejoin="round"\/><ellipse rx="11" ry="8" fill="#fff"\/><\/g><\/svg>$/
  );
  assert.doesNotMatch(svg, /class="am"[^>]*transform/, 'the arrow is placed by the animation');
});

test('circles: a ringed one without a number, then four with minute counts; the unit only by the last', () => {
  for (const [en, unit] of [
    [true, '(min)'],
    [false, '(分)'],
  ]) {
    const st = state({ first: 0, etaMin: [0, 0.2, 3.4, 10, 59.6] });
    const svg = svgOf(arcHTML(st, en));
    const circles = [...svg.matchAll(/<circle cx="([^"]+)" cy="([^"]+)" r="([^"]+)" fill="#fff"( stroke="#a8121a" stroke-width="6")?\/>/g)];
    assert.equal(circles.length, 5);
    assert.deepEqual(
      circles.map((m) => Number(m[3])),
      [38, 34.84, 31.68, 28.92, 26.55]
    );
    assert.deepEqual(
      circles.map((m) => Boolean(m[4])),
      [true, false, false, false, false]
    );
    circles.forEach((m, j) => {
      const q = arcAt(ARC_PTS, ARC_F[j]);
      assert.deepEqual([Number(m[1]), Number(m[2])], [Math.round(q.x * 100) / 100, Math.round(q.y * 100) / 100]);
    });
    const texts = [...svg.matchAll(/<text ([^>]*)>([^<]*)<\/text>/g)].map((m) => [m[1], m[2]]);
    assert.deepEqual(
      texts.map(([, t]) => t),
      ['1', '3', '10', '60', unit]
    );
    // Counts sit centred on their circle; the unit starts 6 px right of the last one.
    const row1 = texts[0][0];
    assert.match(row1, new RegExp(`x="${circles[1][1]}" y="${Math.round((Number(circles[1][2]) + 0.42 * 34.84) * 100) / 100}" text-anchor="middle" font-size="41.81" font-weight="700" fill="#1b1e24"`));
    const last = circles[4];
    assert.match(
      texts[4][0],
      new RegExp(`^x="${Math.round((Number(last[1]) + 26.55 + 6) * 100) / 100}" y="${Math.round((Number(last[2]) + 6) * 100) / 100}" font-size="16" fill="#1b1e24"$`)
    );
  }
});

test('labels: badge and name of the five stations ahead, at their places, in both languages', () => {
  const st = state({ first: SHINJUKU, dir: -1, phase: 'now' });
  const en = afterSvg(arcHTML(st, true));
  const jp = afterSvg(arcHTML(st, false));
  const label = /<div class="(al(?: jp)?)" style="left:([\d.]+)px;top:([\d.]+)px;font-size:([\d.]+)px"><span class="jy" style="width:([\d.]+)px[^"]*">.*?<\/span><\/span><span>(.*?)<\/span><\/div>/g;
  const enRows = [...en.matchAll(label)];
  const jpRows = [...jp.matchAll(label)];
  assert.equal(enRows.length, 5);
  assert.equal(jpRows.length, 5);
  const sizes = [76, 68, 60, 53, 47];
  const lefts = [1059.5, 1007.2, 937.0, 837.7, 746.4];
  const stations = [16, 15, 14, 13, 12];
  enRows.forEach((m, j) => {
    assert.equal(m[1], 'al');
    assert.ok(Math.abs(Number(m[2]) - lefts[j]) < 0.06, `left of row ${j}: ${m[2]}`);
    assert.equal(Number(m[3]), Math.round(arcAt(ARC_PTS, ARC_F[j]).y * 100) / 100);
    assert.equal(Number(m[4]), sizes[j]);
    assert.equal(Number(m[5]), Math.round(sizes[j] * 0.84 * 100) / 100);
    assert.equal(m[6], S[stations[j]].e);
  });
  assert.deepEqual(
    enRows.map((m) => m[0].match(/<span>(\d\d)<\/span>/)[1]),
    ['17', '16', '15', '14', '13']
  );
  jpRows.forEach((m, j) => {
    assert.equal(m[1], 'al jp');
    assert.equal(m[2], enRows[j][2]);
    assert.equal(Number(m[4]), Math.round(sizes[j] * 0.92 * 100) / 100);
    assert.equal(Number(m[5]), Math.round(sizes[j] * 0.8 * 100) / 100);
  });
  // Kanji names are spread like station signs: 新宿 wide, 新大久保 not at all.
  assert.equal(jpRows[0][6], '<span style="letter-spacing:0.8em">新</span>宿');
  assert.equal(jpRows[1][0].match(/<span>([^<]*)<\/span><\/div>$/)[1], '新大久保');
});

test('transfer box: the first five lines of the target station, in each language', () => {
  const standing = state({ first: SHINJUKU, phase: 'now' });
  const en = arcHTML(standing, true);
  const box = en.match(/<div class="atx en">(.*?)<\/div><div class="foot">/)[1];
  assert.match(box, /^<div class="t1">Transfer at<\/div><div class="t2">Shinjuku Station<\/div>/);
  const rows = [...box.matchAll(/<div class="tr"><span class="mk (\w)"[^>]*>([^<]*)<\/span><span>([^<]*)<\/span><\/div>/g)];
  assert.deepEqual(
    rows.map((m) => m[2]),
    ['JS', 'JA', 'JC', 'JB', 'M']
  );
  assert.deepEqual(
    rows.map((m) => m[3]),
    ['Shōnan-Shinjuku Line', 'Saikyō Line', 'Chūō Line', 'Chūō-Sōbu Line', 'Marunouchi Line']
  );
  assert.deepEqual(
    rows.map((m) => m[1]),
    ['o', 'o', 'o', 'o', 'c']
  );
  assert.match(rows[4][0], /width:34px/);

  const jp = arcHTML(standing, false);
  const jbox = jp.match(/<div class="atx en jp">(.*?)<\/div><div class="foot jp">/)[1];
  assert.match(jbox, /^<div class="t2">新宿駅<\/div><div class="t1">乗換えのご案内<\/div>/);
  assert.deepEqual(
    [...jbox.matchAll(/<span>([^<]*)<\/span><\/div>/g)].map((m) => m[1]),
    ['湘南新宿ライン', '埼京線', '中央線', '中央・総武線', '丸ノ内線']
  );
});

test('transfer box: while running it names the station ahead; stations without lines have none', () => {
  // Running from Shin-Okubo to Shinjuku: the box is Shinjuku's, which is row 1, not row 0.
  const running = state({ first: SHIN_OKUBO, phase: 'next' });
  assert.match(arcHTML(running, true), /<div class="t2">Shinjuku Station<\/div>/);
  // Running from Shinjuku to Shin-Okubo, and standing at Mejiro: no box at all.
  for (const st of [state({ first: SHINJUKU, dir: -1, phase: 'soon' }), state({ first: MEJIRO, phase: 'now' })]) {
    for (const en of [true, false]) {
      const html = arcHTML(st, en);
      assert.doesNotMatch(html, /atx/);
      assert.equal((html.match(/class="al/g) || []).length, 5, 'the rest of the screen is there');
    }
  }
  // Without the box, the rest of the markup is the same as with one.
  const withBox = arcHTML(state({ first: SHINJUKU, phase: 'now' }), true);
  const without = arcHTML(state({ first: MEJIRO, phase: 'now' }), true);
  assert.equal(withBox.indexOf('<div class="al"'), without.indexOf('<div class="al"'));
});

test('footnote in each language, last in the markup', () => {
  const st = getState(0);
  assert.ok(
    arcHTML(st, true).endsWith('<div class="foot">Transfer and waiting times are not included. Times may differ by train.</div>')
  );
  assert.ok(
    arcHTML(st, false).endsWith(
      '<div class="foot jp">のりかえ、待合せ時間は含まれません。電車により多少時間が異なります。</div>'
    )
  );
});

test('the markup is a pure function of the state and the language', () => {
  const st = getState(123456789);
  assert.equal(arcHTML(st, true), arcHTML(structuredClone(st), true));
  assert.notEqual(arcHTML(st, true), arcHTML(st, false));
});
