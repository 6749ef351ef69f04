// Helpers for the loop map's browser tests: put a loop map into a panel's body, and read
// rendered boxes and the marker's place in canvas pixels.

// Replaces the first panel's body with a fresh one holding html. The panel keeps its old
// body element, so whatever the page's own tick writes goes there and not into this one.
export function showInBody(page, html) {
  return page.evaluate((markup) => {
    const old = document.querySelector('.bd');
    const bd = document.createElement('div');
    bd.className = 'bd';
    bd.innerHTML = markup;
    old.replaceWith(bd);
  }, html);
}

// Rendered box of every element matching sel in the first body, in canvas pixels with the
// body's top left as origin, with its layout size before any transform.
export function boxesIn(page, sel) {
  return page.evaluate((s) => {
    const bd = document.querySelector('.bd');
    const b = bd.getBoundingClientRect();
    const k = b.width / bd.offsetWidth;
    return [...bd.querySelectorAll(s)].map((el) => {
      const r = el.getBoundingClientRect();
      return {
        left: (r.left - b.left) / k,
        top: (r.top - b.top) / k,
        right: (r.right - b.left) / k,
        bottom: (r.bottom - b.top) / k,
        w: el.offsetWidth,
        h: el.offsetHeight,
        text: el.textContent,
      };
    });
  }, sel);
}

// Where the marker group's own origin is, in canvas pixels from the body's top left, and how
// far it is turned: read from the rendered transform, whoever wrote it.
export function markerPlace(page) {
  return page.evaluate(() => {
    const bd = document.querySelector('.bd');
    const lm = bd.querySelector('.lm');
    if (!lm || !lm.isConnected) return null;
    const m = lm.getScreenCTM();
    const b = bd.getBoundingClientRect();
    const k = b.width / bd.offsetWidth;
    return {
      x: (m.e - b.left) / k,
      y: (m.f - b.top) / k,
      a: (Math.atan2(m.b, m.a) * 180) / Math.PI,
      transform: lm.getAttribute('transform'),
    };
  });
}
