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
  assert.doesNotMatch(html, /url\((?!data:|#)/);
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

test('a page that would not be self-contained fails to build', async () => {
  const { mkdtempSync, writeFileSync, rmSync } = await import('node:fs');
  const { tmpdir } = await import('node:os');
  const { join } = await import('node:path');
  const page = (body, files = {}) => {
    const dir = mkdtempSync(join(tmpdir(), 'tetsumado-page-'));
    writeFileSync(join(dir, 'index.html'), `<!DOCTYPE html>\n<html>\n<head>\n${body}\n</head>\n</html>\n`);
    for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);
    return dir;
  };
  const rows = [
    ['<img src="logo.png">', {}, /still refers to a file/],
    ['<link rel="stylesheet" href="a.css">', { 'a.css': 'p::after { content: "</style>"; }' }, /contains <\/style/],
    ['<link rel="stylesheet" href="a.css">', { 'a.css': 'p { background: url(bg.gif); }', 'bg.gif': 'GIF' }, /no data: type known/],
    ['<script type="module" src="missing.js"></script>', {}, /Could not resolve|missing\.js/],
  ];
  for (const [body, files, error] of rows) {
    const dir = page(body, files);
    try {
      await assert.rejects(buildPage(dir), error, body);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }
  const ok = page('<link rel="stylesheet" href="a.css">\n<script type="module" src="m.js"></script>', {
    'a.css': 'p { color: red; }',
    'm.js': 'const s = "</script>"; document.title = s;',
  });
  try {
    const html = await buildPage(ok);
    assert.match(html, /<style>\np \{ color: red; \}<\/style>/);
    assert.equal(html.match(/<\/script>/g).length, 1, 'the string in the module cannot end the script');
  } finally {
    rmSync(ok, { recursive: true, force: true });
  }
});
