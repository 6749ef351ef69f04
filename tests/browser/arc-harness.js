// Arc maps built by hand into the real train page, for tests that need to choose the
// train state and drive the per-frame step themselves.
//
// The page is opened with its clock paused (its styles and embedded fonts are the ones
// under test), its own panels are taken out of the document, and the arc map's module,
// bundled from the sources, builds stand-alone panels: one 1600 x 900 canvas each,
// stacked downwards from the top left of the window, at scale 1.

import { bundledModules, openPage, settle } from './harness.js';

let bundled;
async function arcModule() {
  if (!bundled) {
    bundled = await bundledModules(
      "export * from './arc.js'; export * from './arc-geometry.js'; export * from './arc-timeline.js'; " +
        "export * from './arc-canvas-sweep.js'; export { getState } from './clock.js';",
      'arcTest'
    );
  }
  return bundled;
}

export const CANVAS_H = 900;
export const HEADER_H = 290;

// Opens the page for `panels` arc maps and gives back the page; in it, `window.arcPanels`
// builds them: a list of { st, en } (st: a train state, en: English) becomes panel records
// shaped like the rotation's ({ bd, am, ag, agd, sweep, arc }), fitted as after a rebuild.
export async function openArcPage(browser, { panels = 1, time = 0 } = {}) {
  const page = await openPage(browser, { query: 'cars=1', time, width: 1600, height: CANVAS_H * panels });
  await settle(page);
  await page.addScriptTag({ content: await arcModule() });
  await page.evaluate(() => {
    document.getElementById('stage').remove();
    const holder = document.createElement('div');
    holder.id = 'arc-test';
    document.body.prepend(holder);
    window.arcPanels = (boards) => {
      holder.replaceChildren();
      return boards.map(({ st, en }, n) => {
        const lcd = document.createElement('div');
        lcd.className = 'lcd';
        lcd.style.top = `${n * 900}px`;
        const hd = document.createElement('div');
        hd.className = 'hd';
        const bd = document.createElement('div');
        bd.className = 'bd';
        lcd.append(hd, bd);
        holder.appendChild(lcd);
        bd.innerHTML = arcTest.arcHTML(st, en);
        arcTest.fitArcLabels(bd);
        return {
          bd,
          am: bd.querySelector('.am'),
          ag: bd.querySelector('.ag'),
          agd: bd.querySelector('.agd'),
          sweep: bd.querySelector('.asw'),
          arc: { pts: arcTest.ARC_PTS, moving: st.phase !== 'now' },
        };
      });
    };
    // Every change the document sees during fn, and every fill or clearing of a canvas.
    const painted = [];
    for (const name of ['fill', 'clearRect']) {
      const own = CanvasRenderingContext2D.prototype[name];
      CanvasRenderingContext2D.prototype[name] = function (...args) {
        painted.push(`canvas:${name}:${this.canvas.getAttribute('class')}`);
        return own.apply(this, args);
      };
    }
    window.mutationsDuring = (fn) => {
      const seen = [];
      const obs = new MutationObserver((records) => seen.push(...records));
      obs.observe(document, { subtree: true, attributes: true, childList: true, characterData: true });
      painted.length = 0;
      fn();
      seen.push(...obs.takeRecords());
      obs.disconnect();
      const written = seen.map((r) => `${r.type}:${r.attributeName ?? ''}:${r.target.getAttribute?.('class') ?? r.target.nodeName}`);
      return [...written, ...painted];
    };
  });
  return page;
}

// A train state with stations from `first` on in direction dir, times in minutes.
export function trainState({ first, dir = 1, phase = 'next', etaMin = [0, 2, 4, 6, 8] }) {
  const wrap = (i) => ((i % 30) + 30) % 30;
  const O = Array.from({ length: 30 }, (_, j) => wrap(first + dir * j));
  const eta = etaMin.map((m) => m * 60000);
  return phase === 'now'
    ? { dir, O, from: first, to: first, phase, p: 0, eta }
    : { dir, O, from: first, to: O[1], phase, p: 0.5, eta };
}
