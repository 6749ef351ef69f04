import { test } from 'node:test';
import assert from 'node:assert/strict';
import { set, forgetMarkup, fit, pad, jyb, spaced } from '../../pages/train/src/draw.js';

test('pad gives two digits', () => {
  for (const [v, want] of [[0, '00'], [5, '05'], [12, '12'], [30, '30'], [123, '123']]) assert.equal(pad(v), want);
});

test('set writes only when the markup changed', () => {
  const el = { innerHTML: '' };
  assert.equal(set(el, 'a'), true);
  assert.equal(el.innerHTML, 'a');
  el.innerHTML = 'changed by someone else';
  assert.equal(set(el, 'a'), false);
  assert.equal(el.innerHTML, 'changed by someone else');
  forgetMarkup(el);
  assert.equal(set(el, 'a'), true);
  assert.equal(el.innerHTML, 'a');
});

test('fit narrows only what is too wide, with three decimals, never enlarging', () => {
  const el = (w) => ({ offsetWidth: w, style: { transform: 'scaleX(0.5)' } });
  const rows = [
    [790, 790, ''],
    [400, 790, ''],
    [1580, 790, 'scaleX(0.500)'],
    [1000, 790, 'scaleX(0.790)'],
    [1377, 790, 'scaleX(0.574)'],
    [381, 380, 'scaleX(0.997)'],
  ];
  for (const [w, max, want] of rows) {
    const e = el(w);
    fit(e, max);
    assert.equal(e.style.transform, want, `${w} into ${max}`);
  }
  assert.doesNotThrow(() => fit(null, 100));
});

test('jyb: the header badge and the minimum border', () => {
  assert.equal(
    jyb(2, 132),
    '<span class="jy" style="width:132px;height:132px;border-width:11.88px;font-size:48.84px"><i>JY</i><span>02</span></span>',
  );
  assert.match(jyb(30, 10), /border-width:2px;font-size:3.7px/);
  assert.match(jyb(7, 40), /border-width:3.6px/);
  assert.match(jyb(7, 40), /<span>07<\/span>/);
});

test('spaced spreads two- and three-character names only', () => {
  assert.equal(spaced('東京'), '<span style="letter-spacing:0.8em">東</span>京');
  assert.equal(spaced('秋葉原'), '<span style="letter-spacing:0.25em">秋葉</span>原');
  assert.equal(spaced('西日暮里'), '西日暮里');
  assert.equal(spaced('高輪ゲートウェイ'), '高輪ゲートウェイ');
});
