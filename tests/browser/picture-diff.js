// Compares two pictures of the same page drawn by two engines (raw RGB, 3 bytes a pixel).
//
// The engines rasterise each their own way, and the comparison forgives exactly that:
// - anti-aliasing: a pixel is alike when the other picture has, within REACH pixels of it, a
//   colour within SHADE of it in every channel, or two colours it is a blend of, or (a thin
//   line snapped to one pixel in one engine and spread over two in the other) the same
//   3 x 3 average within SMOOTH;
// - whole-pixel glyph advances: text drawn with advances rounded to whole pixels runs a little
//   longer in one engine, so words further along a line stand a few pixels, and at the end of
//   a long line tens of pixels, to the right. What is left after the first step gathers into
//   patches (touching pixels); a patch is the same when it and what lies around it, shifted
//   sideways by at most DRIFT pixels, are alike but for SPECK pixels, or shifted further (up
//   to FAR) when the patch before it on the same line, at most GAP pixels to its left, was
//   alike shifted within DRIFT of that.
// Patches smaller than PATCH pixels are specks, unless they crowd: CROWD or more differing
// pixels (outside the patches the drift explains) within a stretch ROW pixels high and RUN
// wide, as a line drawn with another pattern leaves them (a dashed edge with other dashes
// left 1,228 at 1920 px; text in the pictures of the train page leaves at most about half of
// CROWD). Anything else is a difference: a moved or missing element (further than DRIFT), a
// changed colour, font or text, a different pattern.
export const TOLERANCE = Object.freeze({
  REACH: 2,
  SHADE: 40,
  SMOOTH: 20,
  PATCH: 24,
  SPECK: 6,
  DRIFT: 6,
  FAR: 40,
  GAP: 120,
  ROW: 8,
  RUN: 1024,
  CROWD: 700,
});

function near(a, i, b, j, shade) {
  return (
    Math.abs(a[i] - b[j]) <= shade && Math.abs(a[i + 1] - b[j + 1]) <= shade && Math.abs(a[i + 2] - b[j + 2]) <= shade
  );
}

// Whether colour i of `a` lies within shade of a blend of two of the colours (either may be the other).
function blendOf(a, i, colours, count, shade) {
  for (let p = 0; p < count; p++) {
    const p0 = colours[p * 3];
    const p1 = colours[p * 3 + 1];
    const p2 = colours[p * 3 + 2];
    for (let q = p; q < count; q++) {
      const d0 = colours[q * 3] - p0;
      const d1 = colours[q * 3 + 1] - p1;
      const d2 = colours[q * 3 + 2] - p2;
      const length = d0 * d0 + d1 * d1 + d2 * d2;
      let t = length ? ((a[i] - p0) * d0 + (a[i + 1] - p1) * d1 + (a[i + 2] - p2) * d2) / length : 0;
      t = Math.min(1, Math.max(0, t));
      if (
        Math.abs(a[i] - (p0 + t * d0)) <= shade &&
        Math.abs(a[i + 1] - (p1 + t * d1)) <= shade &&
        Math.abs(a[i + 2] - (p2 + t * d2)) <= shade
      ) {
        return true;
      }
    }
  }
  return false;
}

// The 3 x 3 average of every pixel (edges averaged over what there is).
function averages(a, width, height) {
  const out = new Float32Array(a.length);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      let count = 0;
      for (let yy = Math.max(0, y - 1); yy <= Math.min(height - 1, y + 1); yy++) {
        for (let xx = Math.max(0, x - 1); xx <= Math.min(width - 1, x + 1); xx++) {
          const j = (yy * width + xx) * 3;
          r += a[j];
          g += a[j + 1];
          b += a[j + 2];
          count++;
        }
      }
      const i = (y * width + x) * 3;
      out[i] = r / count;
      out[i + 1] = g / count;
      out[i + 2] = b / count;
    }
  }
  return out;
}

// One picture with what the comparison needs of it.
function picture(rgb, width, height) {
  return { rgb, mean: averages(rgb, width, height) };
}

// Whether pixel (x, y) of `a` is alike in `b` around (cx, y).
function matchedNear(a, b, width, height, x, y, cx, t, colours) {
  const i = (y * width + x) * 3;
  if (cx >= 0 && cx < width && near(a.rgb, i, b.rgb, (y * width + cx) * 3, t.SHADE)) return true;
  let count = 0;
  let smooth = false;
  for (let dy = -t.REACH; dy <= t.REACH; dy++) {
    const yy = y + dy;
    if (yy < 0 || yy >= height) continue;
    for (let dx = -t.REACH; dx <= t.REACH; dx++) {
      const xx = cx + dx;
      if (xx < 0 || xx >= width) continue;
      const j = (yy * width + xx) * 3;
      colours[count * 3] = b.rgb[j];
      colours[count * 3 + 1] = b.rgb[j + 1];
      colours[count * 3 + 2] = b.rgb[j + 2];
      count++;
      if (!smooth && near(a.mean, i, b.mean, j, t.SMOOTH)) smooth = true;
    }
  }
  return smooth || blendOf(a.rgb, i, colours, count, t.SHADE);
}

// 1 for each pixel of `a` not alike in `b` where it stands.
function unmatched(a, b, width, height, t, colours) {
  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      if (!matchedNear(a, b, width, height, x, y, x, t, colours)) out[y * width + x] = 1;
    }
  }
  return out;
}

// The patches of a mask (8-connected): pixel count, bounding box and the pixels themselves.
function patches(mask, width, height) {
  const seen = new Uint8Array(mask.length);
  const found = [];
  const stack = [];
  for (let start = 0; start < mask.length; start++) {
    if (!mask[start] || seen[start]) continue;
    seen[start] = 1;
    stack.push(start);
    const patch = { pixels: 0, left: width, top: height, right: 0, bottom: 0, at: [] };
    while (stack.length) {
      const p = stack.pop();
      const x = p % width;
      const y = (p - x) / width;
      patch.pixels++;
      patch.at.push(p);
      patch.left = Math.min(patch.left, x);
      patch.right = Math.max(patch.right, x);
      patch.top = Math.min(patch.top, y);
      patch.bottom = Math.max(patch.bottom, y);
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const xx = x + dx;
          const yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= width || yy >= height) continue;
          const q = yy * width + xx;
          if (mask[q] && !seen[q]) {
            seen[q] = 1;
            stack.push(q);
          }
        }
      }
    }
    found.push(patch);
  }
  return found;
}

// Whether the patch and what lies around it, up to REACH + 1 pixels away, are alike (all
// but SPECK pixels) with the same stretch of `b` `shift` pixels to the right, looked at from
// either side: a word that drifted moves whole, with the
// space around it, where part of a pattern shifted onto its neighbour would not.
function alikeShifted(patch, a, b, width, height, shift, t, colours) {
  const margin = t.REACH + 1;
  let left = 0;
  for (let y = Math.max(0, patch.top - margin); y <= Math.min(height - 1, patch.bottom + margin); y++) {
    for (let x = Math.max(0, patch.left - margin); x <= Math.min(width - 1, patch.right + margin); x++) {
      const alike =
        matchedNear(a, b, width, height, x, y, x + shift, t, colours) &&
        (x + shift < 0 || x + shift >= width || matchedNear(b, a, width, height, x + shift, y, x, t, colours));
      if (!alike && ++left > t.SPECK) return false;
    }
  }
  return true;
}

// Whether patch q stands on the same line as p (their rows overlap, give or take a few), before
// it and at most GAP to its left.
function before(q, p, gap) {
  const slack = 8;
  return q.top - slack <= p.bottom && p.top - slack <= q.bottom && q.left < p.left && p.left - q.right <= gap;
}

// { alike, differing (pixels), patches: the ones left different, largest first, each with
// its pixel count and bounding box, crowded: the stretches of ROW x RUN pixels holding CROWD
// or more differing pixels outside the patches the drift explains (count, left, top), and
// mask (1 a differing pixel) }.
export function compare(rgbA, rgbB, width, height, t = TOLERANCE) {
  if (rgbA.length !== width * height * 3 || rgbB.length !== rgbA.length) throw new Error('pictures of a different size');
  const a = picture(rgbA, width, height);
  const b = picture(rgbB, width, height);
  const colours = new Int32Array((2 * t.REACH + 1) * (2 * t.REACH + 1) * 3);
  const onlyA = unmatched(a, b, width, height, t, colours);
  const onlyB = unmatched(b, a, width, height, t, colours);
  const mask = new Uint8Array(width * height);
  let differing = 0;
  for (let p = 0; p < mask.length; p++) {
    mask[p] = onlyA[p] | onlyB[p];
    differing += mask[p];
  }
  const big = patches(mask, width, height)
    .filter((p) => p.pixels >= t.PATCH)
    .sort((p, q) => p.left - q.left);
  const residue = mask.slice();
  const left = [];
  for (const patch of big) {
    // The shifts that make it alike: near ones always count, far ones only where the
    // patch before it on its line drifted nearly as far.
    const leading = big.filter((q) => q.shifts && before(q, patch, t.GAP)).flatMap((q) => q.shifts);
    patch.shifts = [];
    for (let shift = -t.FAR; shift <= t.FAR; shift++) {
      const reached = Math.abs(shift) <= t.DRIFT || leading.some((s) => Math.abs(s - shift) <= t.DRIFT);
      if (reached && alikeShifted(patch, a, b, width, height, shift, t, colours)) patch.shifts.push(shift);
    }
    if (!patch.shifts.length) {
      left.push(patch);
    } else {
      for (const p of patch.at) residue[p] = 0;
    }
  }
  // Specks too small to count one by one still count where they crowd: a pattern drawn
  // otherwise (a dashed edge) leaves a row of them.
  const crowded = [];
  for (let top = 0; top < height; top += t.ROW / 2) {
    for (let left0 = 0; left0 < width; left0 += t.RUN / 4) {
      let count = 0;
      for (let y = top; y < Math.min(height, top + t.ROW); y++) {
        for (let x = left0; x < Math.min(width, left0 + t.RUN); x++) count += residue[y * width + x];
      }
      if (count >= t.CROWD) crowded.push({ count, left: left0, top });
    }
  }
  const report = left.map(({ pixels, left: l, top, right, bottom }) => ({ pixels, left: l, top, right, bottom }));
  report.sort((p, q) => q.pixels - p.pixels);
  crowded.sort((p, q) => q.count - p.count);
  return { alike: report.length === 0 && crowded.length === 0, differing, patches: report, crowded, mask };
}

// A picture of the differences for whoever looks into a failure: the first picture faded,
// the differing pixels in magenta.
export function differenceImage(a, mask) {
  const out = Buffer.alloc(a.length);
  for (let p = 0; p < mask.length; p++) {
    const i = p * 3;
    if (mask[p]) {
      out[i] = 255;
      out[i + 1] = 0;
      out[i + 2] = 255;
    } else {
      const grey = (a[i] + a[i + 1] + a[i + 2]) / 9 + 170;
      out[i] = out[i + 1] = out[i + 2] = grey;
    }
  }
  return out;
}
