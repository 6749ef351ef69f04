// Watching the train page over hours of page time: every write into the document is
// checked for number garbage as it happens, every body the panels show is counted, and
// the size of the document and of the script heap is sampled along the way.

// Text a number or a missing value turns into when it is written into markup by mistake.
export const GARBAGE = ['NaN', 'undefined', 'Infinity'];

// Installs the watch inside the page. It has to run after the page has built its panels
// and before the clock moves on; from then on the page keeps its own records, which
// `readWatch` collects.
export function installWatch(page) {
  return page.evaluate((garbage) => {
    const BAD = new RegExp(garbage.join('|'));
    const LIMIT = 20;
    const w = {
      faults: [], // writes that carry garbage, the first LIMIT of them
      faultCount: 0,
      records: 0, // mutation records seen
      rebuilds: 0, // body replacements seen
      shown: new Map(), // "type|station|dir|phase" -> page time first shown
      nodes: { start: 0, max: 0, maxAt: 0, last: 0 },
    };

    function where(node) {
      const parts = [];
      for (let el = node.nodeType === 1 ? node : node.parentElement; el && el !== document.body; el = el.parentElement) {
        const cls = typeof el.className === 'string' ? el.className : el.getAttribute('class');
        const id = el.id ? `#${el.id}` : '';
        parts.unshift(el.localName + id + (cls ? `.${cls.trim().split(/\s+/).join('.')}` : ''));
      }
      return parts.join(' > ');
    }

    function fault(kind, node, text, name = '') {
      w.faultCount++;
      if (w.faults.length >= LIMIT) return;
      const at = Math.max(0, text.search(BAD));
      w.faults.push({
        time: Date.now(),
        kind,
        where: where(node),
        name,
        text: text.slice(Math.max(0, at - 80), at + 80),
      });
    }

    function check(kind, node, text, name) {
      if (text && BAD.test(text)) fault(kind, node, text, name);
    }

    // A body that disagrees with what the page says it shows, or shows nothing.
    function wrongBody(node, text) {
      fault('screen', node, text);
    }

    // Everything in the document except the page's own scripts, which name these words.
    function checkTree(root) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
        acceptNode: (n) => (n.nodeType === 1 && (n.localName === 'script' || n.localName === 'style') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
      });
      for (let n = walker.currentNode; n; n = walker.nextNode()) {
        if (n.nodeType === 3) check('text', n, n.data);
        else if (n.nodeType === 1) for (const a of n.attributes) check('attribute', n, a.value, a.name);
      }
    }

    function countNodes() {
      const walker = document.createTreeWalker(document, NodeFilter.SHOW_ALL);
      let count = 1;
      while (walker.nextNode()) count++;
      return count;
    }

    function noteNodes() {
      const count = countNodes();
      w.nodes.last = count;
      if (count > w.nodes.max) {
        w.nodes.max = count;
        w.nodes.maxAt = Date.now();
      }
    }

    const bodies = () => [...document.querySelectorAll('.bd')];

    // What each panel shows, as the page itself says, checked against its document.
    function noteShown() {
      const shown = window.tetsumado.panels();
      const bds = bodies();
      shown.forEach((p, pos) => {
        if (!p.key) return;
        const [type, , to, dir, phase] = p.key.split('|');
        const bd = bds[pos];
        if (!bd || bd.dataset.screen !== type || type !== p.type) {
          wrongBody(bd || document.body, `panel ${pos} has key ${p.key} but its body says ${bd && bd.dataset.screen}`);
        } else if (bd.childElementCount === 0) {
          wrongBody(bd, `panel ${pos} shows ${type} with an empty body`);
        }
        // The standing station, or the one being approached, is `to` in every phase.
        const id = `${type}|${to}|${dir}|${phase}`;
        if (!w.shown.has(id)) w.shown.set(id, Date.now());
      });
    }

    const observer = new MutationObserver((records) => {
      w.records += records.length;
      let rebuilt = false;
      let treeChanged = false;
      for (const r of records) {
        if (r.type === 'attributes') {
          // The value before this write is the one an earlier write left; the last write is
          // read from the element, so every value written is seen once.
          check('attribute', r.target, r.oldValue, r.attributeName);
          check('attribute', r.target, r.target.getAttribute(r.attributeName), r.attributeName);
        } else if (r.type === 'characterData') {
          check('text', r.target, r.oldValue);
          check('text', r.target, r.target.data);
        } else {
          treeChanged = true;
          for (const n of r.addedNodes) {
            if (n.nodeType === 1) check('markup', n, n.outerHTML);
            else if (n.nodeType === 3) check('text', n, n.data);
          }
          if (r.target.nodeType === 1 && r.target.classList.contains('bd')) rebuilt = true;
        }
      }
      if (rebuilt) {
        w.rebuilds++;
        noteShown();
      }
      // Only added or removed nodes change the count.
      if (treeChanged) noteNodes();
    });

    checkTree(document.documentElement);
    w.nodes.start = countNodes();
    noteNodes();
    noteShown();
    observer.observe(document, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeOldValue: true,
      characterData: true,
      characterDataOldValue: true,
    });
    window.soakWatch = w;
  }, GARBAGE);
}

// The page's records so far; `withShown` adds the screens shown (a long list).
export function readWatch(page, withShown = false) {
  return page.evaluate((all) => {
    const w = window.soakWatch;
    return {
      faults: w.faults,
      faultCount: w.faultCount,
      records: w.records,
      rebuilds: w.rebuilds,
      nodes: { ...w.nodes },
      shownCount: w.shown.size,
      shown: all ? [...w.shown.entries()] : null,
    };
  }, withShown);
}

// The script heap after a full collection (what the page holds on to), the heap as it
// stood before it, and the DOM nodes alive in the renderer (detached ones included).
export async function heapSample(cdp) {
  const metrics = async () =>
    Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await metrics();
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  const after = await metrics();
  return { heap: usedSize, heapBeforeGc: before.JSHeapUsedSize, liveNodes: after.Nodes };
}

export async function openCdp(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await cdp.send('HeapProfiler.enable');
  return cdp;
}

// Keeps the start and the largest value of each sampled figure.
export function maxima() {
  const figures = {};
  const series = [];
  return {
    add(sample, time) {
      series.push({ time, ...sample });
      for (const [name, value] of Object.entries(sample)) {
        const f = (figures[name] ??= { start: value, max: value, maxAt: time, last: value });
        f.last = value;
        if (value > f.max) {
          f.max = value;
          f.maxAt = time;
        }
      }
    },
    figures,
    series,
  };
}
