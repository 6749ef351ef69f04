import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RAW, S, n, XF, CODE3, HUBS, BIG, EXITS, LINE_COLOR } from '../../pages/train/src/data.js';

test('thirty stations, numbered by their index plus one', () => {
  assert.equal(n, 30);
  assert.equal(RAW.length, 30);
  S.forEach((s, i) => {
    assert.equal(s.num, i + 1);
    assert.equal(RAW[i][0], `JY${i + 1}`);
    assert.equal(s.run, RAW[i][5] * 1000);
  });
});

test('the whole loop runs 2,710 s, the closing stretch Yūrakuchō to Tōkyō 75 s', () => {
  assert.equal(S.reduce((sum, s) => sum + s.run, 0), 2710000);
  assert.equal(S[29].run, 75000);
});

test('every transfer key names a line in the table of 39', () => {
  assert.equal(Object.keys(XF).length, 39);
  for (const s of S) for (const key of s.t) assert.ok(XF[key], `${s.e}: ${key}`);
  const used = new Set(S.flatMap((s) => s.t));
  assert.deepEqual(
    Object.keys(XF).filter((k) => !used.has(k)),
    ['JH'],
  );
});

test('transfer lists: none at Mejiro and Shin-Ōkubo, nine at Shinjuku', () => {
  assert.deepEqual(S[13].t, []);
  assert.deepEqual(S[15].t, []);
  assert.deepEqual(S[16].t, ['JS', 'JA', 'JC', 'JB', 'M', 'S', 'E', 'KO', 'OH']);
  assert.equal(Math.max(...S.map((s) => s.t.length)), 9);
});

test('the transfer table points that are easy to get wrong', () => {
  assert.equal(XF.SK[0], '新');
  assert.equal(XF.SK[2], 's');
  assert.equal(XF.A[1], XF.NT[1]);
  assert.equal(XF.SI[1], XF.SS[1]);
  assert.equal(XF.N[1], '#00ac9b');
  assert.equal(XF.JA[1], '#00ac9a');
  assert.equal(XF.JH[1], LINE_COLOR);
  for (const key of ['TY', 'DT', 'MG', 'IK']) {
    assert.ok(XF[key][3].startsWith('東急'));
    assert.ok(!/Tōkyū|Tokyu/.test(XF[key][4]), key);
  }
  const jr = ['JK', 'JC', 'JB', 'JA', 'JS', 'JT', 'JH'];
  for (const key of jr) assert.equal(XF[key][2], 'o', key);
});

test('names: the one space, the hyphens, the macrons and the longest names', () => {
  assert.deepEqual(
    S.filter((s) => s.e.includes(' ')).map((s) => s.e),
    ['Takanawa Gateway'],
  );
  assert.deepEqual(
    S.filter((s) => s.e.includes('-')).map((s) => s.e),
    ['Nishi-Nippori', 'Shin-Ōkubo'],
  );
  assert.deepEqual(
    S.filter((s) => /[ŌōŪū]/.test(s.e)).map((s) => s.e),
    ['Tōkyō', 'Ōtsuka', 'Shin-Ōkubo', 'Ōsaki', 'Hamamatsuchō', 'Yūrakuchō'],
  );
  assert.equal(Math.max(...S.map((s) => [...s.k].length)), 8);
  assert.equal(S[25].k, '高輪ゲートウェイ');
  assert.equal(Math.max(...S.map((s) => [...s.h].length)), 10);
  assert.equal(S[25].h, 'たかなわゲートウェイ');
});

test('codes, hubs and exits', () => {
  assert.deepEqual(
    Object.keys(CODE3).map(Number),
    [0, 1, 2, 4, 6, 12, 16, 19, 24, 27, 28],
  );
  for (const code of Object.values(CODE3)) assert.match(code, /^[A-Z]{3}$/);
  assert.equal(CODE3[3], undefined);
  assert.deepEqual(HUBS, [0, 4, 12, 16, 19, 24]);
  assert.deepEqual([...BIG].sort((a, b) => a - b), HUBS);
  assert.equal(EXITS.length, 30);
  for (const exits of EXITS) {
    assert.ok(exits.length >= 1 && exits.length <= 4);
    for (const pair of exits) assert.equal(pair.length, 2);
  }
  assert.deepEqual(EXITS[26][0], ['三田口', 'Mita Exit (West)']);
});
