// Remakes the WOFF subsets the train page embeds, from Debian's Noto fonts, with fontTools.
//
//   node tools/pages/make-fonts.js
//
// Run it again whenever the page gains a character it did not show before (the page tests
// say so). It installs the font packages it needs when they are missing (run as root);
// the subsets and the licence are committed, so building and testing never need them.

import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ROOT } from './build.js';
import { LATIN, japaneseSet, unicodesArg } from './charset.js';

// Debian's own interpreter: it is the one that has fontTools.
const PYTHON = '/usr/bin/python3';
const PACKAGES = ['fonts-noto-core', 'fonts-noto-extra', 'fonts-noto-cjk', 'fonts-noto-cjk-extra', 'python3-fonttools'];
const TT = '/usr/share/fonts/truetype/noto';
const OT = '/usr/share/fonts/opentype/noto';
const OUT = join(ROOT, 'pages', 'train', 'fonts');

const FACES = [
  { out: 'sans-300.woff', src: `${TT}/NotoSans-Light.ttf`, kind: 'latin' },
  { out: 'sans-400.woff', src: `${TT}/NotoSans-Regular.ttf`, kind: 'latin' },
  { out: 'sans-500.woff', src: `${TT}/NotoSans-Medium.ttf`, kind: 'latin' },
  { out: 'sans-600.woff', src: `${TT}/NotoSans-SemiBold.ttf`, kind: 'latin' },
  { out: 'sans-700.woff', src: `${TT}/NotoSans-Bold.ttf`, kind: 'latin' },
  { out: 'mono-500.woff', src: `${TT}/NotoSansMono-Medium.ttf`, kind: 'latin' },
  { out: 'jp-300.woff', src: `${OT}/NotoSansCJK-Light.ttc`, kind: 'jp' },
  { out: 'jp-400.woff', src: `${OT}/NotoSansCJK-Regular.ttc`, kind: 'jp' },
  { out: 'jp-500.woff', src: `${OT}/NotoSansCJK-Medium.ttc`, kind: 'jp' },
  { out: 'jp-700.woff', src: `${OT}/NotoSansCJK-Bold.ttc`, kind: 'jp' },
];

// Names 13 and 14 keep the licence notice and its address inside every file.
const COMMON = ['--name-IDs+=13,14', '--flavor=woff', '--no-ignore-missing-unicodes'];
// The Latin faces' TrueType hints change nothing in Chromium and cost about 5 KB a face.
const LATIN_OPTIONS = ['--layout-features=kern,liga', '--no-hinting', ...COMMON];
// The Japanese faces keep their CFF hints (without them the glyphs are drawn differently);
// locl and vert would nearly double them and the page never writes vertically. halt stays:
// Chromium's punctuation trimming needs it.
const JP_OPTIONS = ['--font-number=0', '--layout-features=kern,liga,palt,halt', '--desubroutinize', ...COMMON];

function ensurePackages() {
  const missing = FACES.some((f) => !existsSync(f.src));
  let hasFontTools = true;
  try {
    execFileSync(PYTHON, ['-c', 'import fontTools.subset'], { stdio: 'ignore' });
  } catch {
    hasFontTools = false;
  }
  if (!missing && hasFontTools) return;
  console.log(`installing ${PACKAGES.join(' ')}`);
  execFileSync('apt-get', ['install', '-y', '--no-install-recommends', ...PACKAGES], {
    stdio: 'inherit',
    env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
  });
}

function subset(face, jpTextFile) {
  const args = ['-m', 'fontTools.subset', face.src, `--output-file=${join(OUT, face.out)}`];
  if (face.kind === 'latin') args.push(`--unicodes=${unicodesArg(LATIN)}`, ...LATIN_OPTIONS);
  else args.push(`--text-file=${jpTextFile}`, ...JP_OPTIONS);
  execFileSync(PYTHON, args, { stdio: 'inherit' });
}

// The copyright notices of the source faces (name ID 0), for the licence file.
function copyrightOf(face) {
  const script =
    'import sys\nfrom fontTools.ttLib import TTFont\n' +
    'f = TTFont(sys.argv[1], fontNumber=0, lazy=True)\n' +
    'print(f["name"].getDebugName(0))';
  return execFileSync(PYTHON, ['-c', script, face.src], { encoding: 'utf8' }).trim();
}

// Debian states the licence in the machine-readable copyright file of the font package.
function licenceText() {
  const lines = readFileSync('/usr/share/doc/fonts-noto-core/copyright', 'utf8').split('\n');
  const start = lines.findIndex((l, i) => l === 'License: OFL-1.1' && lines[i + 1]?.startsWith(' '));
  const body = [];
  for (const line of lines.slice(start + 1)) {
    if (!line.startsWith(' ')) break;
    body.push(line === ' .' ? '' : line.slice(1));
  }
  return body.join('\n');
}

function writeLicence() {
  const notices = [...new Set(FACES.map(copyrightOf))];
  const text = [
    'The fonts in this folder are subsets of Noto Sans, Noto Sans Mono and Noto Sans CJK JP',
    '(embedded as "Noto Sans JP"), made by tools/pages/make-fonts.js.',
    '',
    ...notices,
    '',
    'This Font Software is licensed under the SIL Open Font License, Version 1.1.',
    '',
    licenceText(),
    '',
  ].join('\n');
  writeFileSync(join(OUT, 'OFL.txt'), text);
}

function main() {
  ensurePackages();
  const tmp = mkdtempSync(join(tmpdir(), 'tetsumado-fonts-'));
  try {
    const jpTextFile = join(tmp, 'jp.txt');
    writeFileSync(jpTextFile, String.fromCodePoint(...japaneseSet(join(ROOT, 'pages', 'train'))));
    for (const face of FACES) subset(face, jpTextFile);
  } finally {
    rmSync(tmp, { recursive: true, force: true });
  }
  writeLicence();
}

main();
