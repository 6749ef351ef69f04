import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S } from '../../pages/train/src/data.js';
import { getState, LOOPS } from '../../pages/train/src/clock.js';
import {
  beat,
  targetIndex,
  destHubs,
  destHTML,
  statHTML,
  nameHTML,
  clockHTML,
  carHTML,
  KANJI,
  KANA,
  ENGLISH,
} from '../../pages/train/src/header.js';

// The first time at or after `from` when the train shows this phase at this target.
function when(dir, phase, target) {
  const loop = dir > 0 ? 0 : 1;
  const offset = loop ? LOOPS[0].len : 0;
  for (const leg of LOOPS[loop].legs) {
    if (leg.to !== target) continue;
    const start = offset + leg.start;
    if (phase === 'next') return start;
    if (phase === 'soon') return start + leg.travel - 1000;
    return start + leg.travel;
  }
  throw new Error('no such leg');
}

test('the language beat turns every 4 s: kanji, kana, English', () => {
  for (const [now, want] of [[0, KANJI], [3999, KANJI], [4000, KANA], [8000, ENGLISH], [12000, KANJI], [1735689600000, 0]]) {
    assert.equal(beat(now), want, `beat(${now})`);
  }
});

test('destination: the next two hubs ahead, a hub stood at is not one', () => {
  const name = (st) => destHubs(st).map((i) => S[i].k).join('・');
  assert.equal(name(getState(0)), '上野・池袋');
  assert.equal(name(getState(when(1, 'now', 16))), '渋谷・品川');
  assert.equal(name(getState(when(1, 'next', 16))), '新宿・渋谷');
  assert.equal(name(getState(when(-1, 'now', 16))), '池袋・上野');
  assert.equal(name(getState(3485000)), '上野・池袋');
});

test('destination markup in the Japanese and English beats', () => {
  const hubs = [4, 12];
  const jp = '<div class="dj jp"><span class="dk">上野・池袋</span><div class="ds">方面</div></div>';
  assert.equal(destHTML(hubs, KANJI), jp);
  assert.equal(destHTML(hubs, KANA), jp);
  assert.equal(
    destHTML(hubs, ENGLISH),
    '<div class="de"><div class="d1">Bound for</div><span class="d2">Ueno &amp;</span><br><span class="d2">Ikebukuro</span></div>',
  );
});

test('status words by phase and beat', () => {
  const rows = [
    ['next', ['次は', 'つぎは', 'Next']],
    ['soon', ['まもなく', 'まもなく', 'Arriving at']],
    ['now', ['ただいま', 'ただいま', 'Now stopping at']],
  ];
  for (const [phase, words] of rows) {
    assert.equal(statHTML(phase, KANJI), `<span class="jp">${words[0]}</span>`);
    assert.equal(statHTML(phase, KANA), `<span class="jp">${words[1]}</span>`);
    assert.equal(statHTML(phase, ENGLISH), words[2]);
  }
});

test('target: the station stood at, otherwise the one approached', () => {
  assert.equal(targetIndex(getState(0)), 1);
  assert.equal(targetIndex(getState(95000)), 1);
  assert.equal(targetIndex(getState(120000)), 2);
});

test('station name in each beat', () => {
  assert.equal(nameHTML(S[1], KANJI), '<span class="k jp"><span style="letter-spacing:0.8em">神</span>田</span>');
  assert.equal(nameHTML(S[1], KANA), '<span class="h jp">かんだ</span>');
  assert.equal(nameHTML(S[1], ENGLISH), '<span class="e">Kanda</span>');
  assert.equal(nameHTML(S[25], KANJI), '<span class="k jp">高輪ゲートウェイ</span>');
});

test('clock in 24-hour and 12-hour form', () => {
  const rows = [
    [0, 5, false, KANJI, '0:05'],
    [9, 5, false, ENGLISH, '9:05'],
    [23, 59, false, KANA, '23:59'],
    [0, 5, true, KANJI, '<span class="ap jp">午前</span>12:05'],
    [0, 5, true, ENGLISH, '12:05<span class="ap">AM</span>'],
    [12, 30, true, KANA, '<span class="ap jp">午後</span>12:30'],
    [12, 30, true, ENGLISH, '12:30<span class="ap">PM</span>'],
    [13, 7, true, KANJI, '<span class="ap jp">午後</span>1:07'],
    [13, 7, true, ENGLISH, '1:07<span class="ap">PM</span>'],
    [11, 59, true, ENGLISH, '11:59<span class="ap">AM</span>'],
  ];
  for (const [hh, mm, clock12, lp, want] of rows) assert.equal(clockHTML(hh, mm, lp, clock12), want, `${hh}:${mm} ${clock12} ${lp}`);
});

test('car number in each beat', () => {
  assert.equal(carHTML(3, KANJI), '<div class="cn">3</div><div class="gs jp">号車</div>');
  assert.equal(carHTML(11, KANA), '<div class="cn">11</div><div class="gs jp">号車</div>');
  assert.equal(carHTML(3, ENGLISH), '<div class="cl">Car No.</div><div class="cn">3</div>');
});
