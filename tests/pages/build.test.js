import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildPage } from '../../tools/pages/build.js';

test('the train page builds byte for byte the same every time', async () => {
  const [a, b] = await Promise.all([buildPage('pages/train'), buildPage('pages/train')]);
  assert.equal(a, b);
});

test('the built train page is one self-contained file', async () => {
  const html = await buildPage('pages/train');
  assert.match(html, /^<!DOCTYPE html>\n<html lang="ja">/);
  assert.match(html, /<title>霧輪線 Kiriwa Line \| Tetsumado<\/title>/);
  assert.doesNotMatch(html, /\s(src|href)="(?!data:)/);
  assert.doesNotMatch(html, /url\((?!data:)/);
  assert.doesNotMatch(html, /type="module"/);
  const faces = html.match(/@font-face \{[^}]*\}/g);
  assert.equal(faces.length, 10);
  for (const f of faces) {
    assert.match(f, /src: url\(data:font\/woff;base64,[A-Za-z0-9+/=]+\) format\("woff"\)/);
    assert.match(f, /font-display: block/);
  }
  // Each script is a strict-mode IIFE, the pointer script first.
  const scripts = [...html.matchAll(/<script>\n([\s\S]*?)<\/script>/g)].map((m) => m[1]);
  assert.equal(scripts.length, 2);
  for (const s of scripts) assert.ok(s.startsWith('"use strict";\n(() => {'));
  assert.match(scripts[0], /classList\.add\("idle"\)/);
  // Readable: not minified, and the Japanese text stays as it is.
  assert.match(scripts[1], /"高輪ゲートウェイ"/);
  assert.match(scripts[1], /function getState\(now\)/);
});

test('the settings page builds from its own folder', async () => {
  const html = await buildPage('pages/settings');
  assert.match(html, /^<!DOCTYPE html>/);
  assert.doesNotMatch(html, /\s(src|href)="(?!data:)/);
});
