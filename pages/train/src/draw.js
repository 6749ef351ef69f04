// Small drawing helpers shared by the header and the body screens.
// `set` and `fit` work on the element they are given; the rest only make text.

// The markup set last wrote into each element.
const writtenMarkup = new WeakMap();

// Writes html into el only when it differs from what was written last time.
export function set(el, html) {
  if (writtenMarkup.get(el) === html) return false;
  el.innerHTML = html;
  writtenMarkup.set(el, html);
  return true;
}

// Forgets what set wrote into el, so that its next call writes whatever it is given.
export function forgetMarkup(el) {
  writtenMarkup.delete(el);
}

// Squeezes el horizontally so that it is at most max canvas pixels wide; never enlarges.
export function fit(el, max) {
  if (!el) return;
  el.style.transform = '';
  const w = el.offsetWidth;
  if (w > max) el.style.transform = `scaleX(${(max / w).toFixed(3)})`;
}

export function pad(v) {
  return String(v).padStart(2, '0');
}

// Two decimals are plenty for CSS pixels and keep the markup free of float noise.
function px(v) {
  return `${Math.round(v * 100) / 100}px`;
}

// Station-number badge: "JY" above the two-digit number, size x size pixels.
export function jyb(num, size) {
  const style = [
    `width:${px(size)}`,
    `height:${px(size)}`,
    `border-width:${px(Math.max(2, 0.09 * size))}`,
    `font-size:${px(0.37 * size)}`,
  ].join(';');
  return `<span class="jy" style="${style}"><i>JY</i><span>${pad(num)}</span></span>`;
}

// Kanji names spread out the way station signs do: two characters wide apart, three a
// little. The space follows every character but the last, so the name's box is the name
// itself and it centres alike in every engine (a negative margin to take back a space after
// the last one is not counted by all of them when a centred box is sized).
export function spaced(k) {
  const chars = [...k];
  const gap = chars.length === 2 ? '0.8em' : chars.length === 3 ? '0.25em' : '';
  if (!gap) return k;
  return `<span style="letter-spacing:${gap}">${chars.slice(0, -1).join('')}</span>${chars[chars.length - 1]}`;
}
