// The characters each embedded face must hold.
//
// Latin faces (Noto Sans, Noto Sans Mono): printable ASCII and eleven more marks, 106 in all.
// Japanese faces (Noto Sans JP): printable ASCII, every non-ASCII character the train page
// can show, and whatever of the eleven marks the page does not use yet.

import { readFileSync, readdirSync } from 'node:fs';
import { join, extname } from 'node:path';

export const ASCII = Array.from({ length: 0x7e - 0x20 + 1 }, (_, i) => 0x20 + i);
export const LATIN_EXTRA = [
  0x00b0, 0x014c, 0x014d, 0x016b, 0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2026,
];
export const LATIN = [...ASCII, ...LATIN_EXTRA];

// Every file the page's text can come from: its markup, styles and modules.
function sourceFiles(dir) {
  const files = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) files.push(...sourceFiles(path));
    else if (['.html', '.css', '.js'].includes(extname(entry.name))) files.push(path);
  }
  return files.sort();
}

export function nonAscii(text) {
  const found = new Set();
  for (const ch of text) {
    const cp = ch.codePointAt(0);
    if (cp > 0x7f) found.add(cp);
  }
  return [...found].sort((a, b) => a - b);
}

export function pageCharacters(pageDir) {
  return nonAscii(sourceFiles(pageDir).map((f) => readFileSync(f, 'utf8')).join('\n'));
}

export function japaneseSet(pageDir) {
  return [...new Set([...ASCII, ...LATIN_EXTRA, ...pageCharacters(pageDir)])].sort((a, b) => a - b);
}

export function unicodesArg(cps) {
  return cps.map((cp) => `U+${cp.toString(16).toUpperCase().padStart(4, '0')}`).join(',');
}
