// Page builder: turns a page folder (index.html, style sheets, ES modules, fonts)
// into one self-contained HTML file, byte for byte the same on every run.
//
//   node tools/pages/build.js                      both pages into build/pages/
//   node tools/pages/build.js --out-dir DIR        both pages into DIR
//   node tools/pages/build.js PAGE_DIR OUT_FILE    one page
//
// Every <link rel="stylesheet" href="..."> becomes a <style> block whose local url(...)
// references are inlined as data: addresses; every <script type="module" src="...">
// becomes one classic strict-mode script bundled by esbuild (IIFE, not minified).

import { readFileSync, writeFileSync, renameSync, mkdirSync } from 'node:fs';
import { dirname, join, resolve, extname, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

// Page folder under pages/ and the file name the hosts carry it under.
export const PAGES = [
  { dir: 'pages/train', out: 'tetsumado.html' },
  { dir: 'pages/settings', out: 'settings.html' },
];

const MIME = {
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const LINK_RE = /<link\s+rel="stylesheet"\s+href="([^"]+)"\s*\/?>/g;
const SCRIPT_RE = /<script\s+type="module"\s+src="([^"]+)"\s*><\/script>/g;
const CSS_URL_RE = /url\(\s*(["']?)([^"')]+)\1\s*\)/g;
const LOCAL_REF_RE = /\s(?:src|href)="(?![a-z]+:|#)[^"]*"/i;

function isLocal(ref) {
  return !/^[a-z]+:/i.test(ref) && !ref.startsWith('#');
}

function dataUrl(file) {
  const mime = MIME[extname(file).toLowerCase()];
  if (!mime) throw new Error(`no data: type known for ${file}`);
  return `data:${mime};base64,${readFileSync(file).toString('base64')}`;
}

function inlineCss(file) {
  const css = readFileSync(file, 'utf8');
  const inlined = css.replace(CSS_URL_RE, (whole, _q, ref) =>
    isLocal(ref) ? `url(${dataUrl(join(dirname(file), ref))})` : whole,
  );
  if (/<\/style/i.test(inlined)) throw new Error(`${file} contains </style`);
  return inlined;
}

async function bundle(entry) {
  const result = await esbuild.build({
    entryPoints: [entry],
    absWorkingDir: ROOT,
    bundle: true,
    format: 'iife',
    target: 'es2020',
    charset: 'utf8',
    banner: { js: '"use strict";' },
    minify: false,
    legalComments: 'none',
    write: false,
    logLevel: 'silent',
  });
  const js = result.outputFiles[0].text;
  if (/<\/script/i.test(js)) throw new Error(`${entry} bundles to text containing </script`);
  return js;
}

// Builds one page folder into the text of one self-contained HTML file.
export async function buildPage(pageDir) {
  const dir = resolve(ROOT, pageDir);
  let html = readFileSync(join(dir, 'index.html'), 'utf8');

  const scripts = new Map();
  for (const [, src] of html.matchAll(SCRIPT_RE)) {
    scripts.set(src, await bundle(relative(ROOT, join(dir, src))));
  }
  // Function replacers: the inlined text must never be read as a replacement pattern.
  html = html.replace(SCRIPT_RE, (_w, src) => `<script>\n${scripts.get(src)}</script>`);
  html = html.replace(LINK_RE, (_w, href) => `<style>\n${inlineCss(join(dir, href))}</style>`);

  const outside = html.replace(/<(script|style)>[\s\S]*?<\/\1>/g, '');
  const left = LOCAL_REF_RE.exec(outside);
  if (left) throw new Error(`${pageDir}/index.html still refers to a file:${left[0]}`);
  return html;
}

// Writes through a temporary file, so a reader never sees half a page.
export function writeAtomically(file, text) {
  mkdirSync(dirname(file), { recursive: true });
  const tmp = `${file}.tmp`;
  writeFileSync(tmp, text);
  renameSync(tmp, file);
}

async function main(args) {
  if (args.length === 2 && !args[0].startsWith('--')) {
    writeAtomically(resolve(args[1]), await buildPage(args[0]));
    return;
  }
  let outDir = join(ROOT, 'build', 'pages');
  if (args[0] === '--out-dir' && args[1]) outDir = resolve(args[1]);
  else if (args.length) throw new Error('usage: build.js [--out-dir DIR] | PAGE_DIR OUT_FILE');
  for (const page of PAGES) writeAtomically(join(outDir, page.out), await buildPage(page.dir));
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  main(process.argv.slice(2)).catch((err) => {
    console.error(`build.js: ${err.message}`);
    process.exit(1);
  });
}
