import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, buildPage } from '../../tools/pages/build.js';
import { LATIN, LATIN_EXTRA, ASCII, japaneseSet, nonAscii } from '../../tools/pages/charset.js';
import { woffCodePoints } from './woff.js';

const FONTS = join(ROOT, 'pages', 'train', 'fonts');
const LATIN_FACES = ['sans-300', 'sans-400', 'sans-500', 'sans-600', 'sans-700', 'mono-500'];
const JP_FACES = ['jp-300', 'jp-400', 'jp-500', 'jp-700'];
const face = (name) => woffCodePoints(readFileSync(join(FONTS, `${name}.woff`)));
const show = (cps) => cps.map((cp) => String.fromCodePoint(cp)).join('');

test('the ten faces and the licence are there, and nothing else', () => {
  const files = readdirSync(FONTS).sort();
  assert.deepEqual(files, ['OFL.txt', 'fonts.css', ...[...JP_FACES, ...LATIN_FACES].sort().map((f) => `${f}.woff`)]);
  assert.match(readFileSync(join(FONTS, 'OFL.txt'), 'utf8'), /SIL Open Font License, Version 1\.1/);
});

test('the Latin faces hold exactly their 106 characters', () => {
  assert.equal(LATIN.length, 106);
  for (const name of LATIN_FACES) {
    const cps = [...face(name)].sort((a, b) => a - b);
    assert.deepEqual(cps, LATIN, name);
  }
});

test('the Japanese faces hold ASCII, the marks and exactly the characters the page has', () => {
  const want = japaneseSet(join(ROOT, 'pages', 'train'));
  for (const name of JP_FACES) {
    const cps = [...face(name)].sort((a, b) => a - b);
    const missing = want.filter((cp) => !cps.includes(cp));
    const extra = cps.filter((cp) => !want.includes(cp));
    // When this fails, the page's text changed: run node tools/pages/make-fonts.js.
    assert.equal(show(missing), '', `${name} lacks characters the page shows`);
    assert.equal(show(extra), '', `${name} holds characters the page no longer shows`);
    for (const cp of [...ASCII, ...LATIN_EXTRA]) assert.ok(cps.includes(cp));
  }
});

test('every non-ASCII character of the built page is in every Japanese face', async () => {
  const html = await buildPage('pages/train');
  const chars = nonAscii(html);
  for (const ch of '霧輪線号車方面午前後ゲートウェイ') assert.ok(chars.includes(ch.codePointAt(0)), ch);
  for (const name of JP_FACES) {
    const cps = face(name);
    assert.equal(show(chars.filter((cp) => !cps.has(cp))), '', name);
  }
});
