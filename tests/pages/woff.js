// Reads the character map of a WOFF 1.0 file: which code points the face can draw.

import { inflateSync } from 'node:zlib';

function table(buf, tag) {
  if (buf.toString('latin1', 0, 4) !== 'wOFF') throw new Error('not a WOFF file');
  const count = buf.readUInt16BE(12);
  for (let i = 0; i < count; i++) {
    const at = 44 + i * 20;
    if (buf.toString('latin1', at, at + 4) !== tag) continue;
    const offset = buf.readUInt32BE(at + 4);
    const compLength = buf.readUInt32BE(at + 8);
    const origLength = buf.readUInt32BE(at + 12);
    const data = buf.subarray(offset, offset + compLength);
    return compLength < origLength ? inflateSync(data) : data;
  }
  throw new Error(`no ${tag} table`);
}

function format4(t, at) {
  const cps = new Set();
  const segs = t.readUInt16BE(at + 6) / 2;
  const ends = at + 14;
  const starts = ends + segs * 2 + 2;
  const deltas = starts + segs * 2;
  const ranges = deltas + segs * 2;
  for (let s = 0; s < segs; s++) {
    const end = t.readUInt16BE(ends + s * 2);
    const start = t.readUInt16BE(starts + s * 2);
    const delta = t.readUInt16BE(deltas + s * 2);
    const rangeAt = ranges + s * 2;
    const range = t.readUInt16BE(rangeAt);
    for (let c = start; c <= end && c !== 0xffff; c++) {
      let glyph;
      if (range === 0) glyph = (c + delta) & 0xffff;
      else {
        glyph = t.readUInt16BE(rangeAt + range + (c - start) * 2);
        if (glyph) glyph = (glyph + delta) & 0xffff;
      }
      if (glyph) cps.add(c);
    }
  }
  return cps;
}

function format12(t, at) {
  const cps = new Set();
  const groups = t.readUInt32BE(at + 12);
  for (let g = 0; g < groups; g++) {
    const gat = at + 16 + g * 12;
    const start = t.readUInt32BE(gat);
    const end = t.readUInt32BE(gat + 4);
    const glyph = t.readUInt32BE(gat + 8);
    for (let c = start; c <= end; c++) if (glyph + (c - start)) cps.add(c);
  }
  return cps;
}

// The Unicode code points mapped to a glyph, from the face's Windows Unicode subtable.
export function woffCodePoints(buf) {
  const t = table(buf, 'cmap');
  const records = t.readUInt16BE(2);
  let best = null;
  for (let r = 0; r < records; r++) {
    const platform = t.readUInt16BE(4 + r * 8);
    const encoding = t.readUInt16BE(6 + r * 8);
    const offset = t.readUInt32BE(8 + r * 8);
    const format = t.readUInt16BE(offset);
    if (platform === 3 && encoding === 10 && format === 12) return format12(t, offset);
    if (platform === 3 && encoding === 1 && format === 4) best = offset;
  }
  if (best === null) throw new Error('no Windows Unicode cmap');
  return format4(t, best);
}
