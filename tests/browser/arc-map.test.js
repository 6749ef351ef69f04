// The arc map in Chromium: fitted labels, the transfer box, and the per-frame step, which
// must write nothing while nothing moves and still give the picture of a full rewrite.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { useBrowser, usePage } from './harness.js';
import { openArcPage, trainState, CANVAS_H, HEADER_H } from './arc-harness.js';

const TAKANAWA = 25;
const SHINJUKU = 16;
const MEJIRO = 13;

const chromium = useBrowser();

async function withArcPage(options, fn) {
  await usePage(await openArcPage(chromium.browser, options), fn);
}

// Where each label's name ends, whether it was squeezed, and its unsqueezed width.
function labelEnds(page, boards) {
  return page.evaluate((boards) => {
    const out = [];
    for (const board of boards) {
      const [P] = arcPanels([board]);
      for (const al of P.bd.querySelectorAll('.al')) {
        const name = al.lastElementChild;
        const squeezed = name.style.transform;
        out.push({
          text: name.textContent,
          right: name.getBoundingClientRect().right,
          squeezed,
          natural: name.offsetWidth,
          shown: name.getBoundingClientRect().width,
        });
      }
    }
    return out;
  }, boards);
}

test('long station names end at x = 1570; short names keep their width', async () => {
  await withArcPage({}, async (page) => {
    const [row0] = await labelEnds(page, [{ st: trainState({ first: TAKANAWA, phase: 'now' }), en: true }]);
    assert.equal(row0.text, 'Takanawa Gateway');
    assert.match(row0.squeezed, /^scaleX\(0\.\d{3}\)$/);
    assert.ok(Math.abs(row0.right - 1570) < 0.75, `Takanawa Gateway ends at ${row0.right}`);

    // Every station in every row of both languages, in both directions of travel.
    const boards = [];
    for (let first = 0; first < 30; first++) {
      for (const dir of [1, -1]) for (const en of [true, false]) boards.push({ st: trainState({ first, dir }), en });
    }
    const labels = await labelEnds(page, boards);
    assert.equal(labels.length, 5 * boards.length);
    let squeezed = 0;
    for (const l of labels) {
      assert.ok(l.right <= 1570.75, `${l.text} ends at ${l.right}`);
      if (l.squeezed) {
        squeezed++;
        assert.ok(Math.abs(l.right - 1570) < 0.75, `${l.text}, squeezed, ends at ${l.right}`);
        assert.ok(l.shown < l.natural);
      } else {
        assert.ok(Math.abs(l.shown - l.natural) <= 0.5, `${l.text} keeps its width: ${l.shown} against ${l.natural}`);
      }
    }
    assert.ok(squeezed > 0 && squeezed < labels.length / 2, `${squeezed} names squeezed`);
    const tamachi = labels.find((l) => l.text === 'Tamachi');
    assert.equal(tamachi.squeezed, '');
  });
});

test('the transfer box lists the first five lines at Shinjuku and is absent at Mejiro; counts and unit', async () => {
  await withArcPage({}, async (page) => {
    const look = (board) =>
      page.evaluate((board) => {
        const [P] = arcPanels([board]);
        const box = P.bd.querySelector('.atx');
        const body = P.bd.getBoundingClientRect();
        const texts = [...P.bd.querySelectorAll('svg text')].map((t) => t.textContent);
        const circles = [...P.bd.querySelectorAll('svg circle')].map((c) => c.getAttribute('stroke'));
        return {
          box: box && {
            left: box.getBoundingClientRect().left - body.left,
            top: box.getBoundingClientRect().top - body.top,
            lines: [...box.querySelectorAll('.tr')].map((r) => [r.firstElementChild.textContent, r.lastElementChild.textContent]),
            heading: [...box.querySelectorAll('.t1, .t2')].map((t) => t.textContent),
          },
          texts,
          circles,
          labels: P.bd.querySelectorAll('.al').length,
        };
      }, board);

    const shinjuku = await look({ st: trainState({ first: SHINJUKU, phase: 'now', etaMin: [0, 1.6, 3, 5, 7.4] }), en: true });
    assert.deepEqual(shinjuku.box, {
      left: 64,
      top: 120,
      lines: [
        ['JS', 'Shōnan-Shinjuku Line'],
        ['JA', 'Saikyō Line'],
        ['JC', 'Chūō Line'],
        ['JB', 'Chūō-Sōbu Line'],
        ['M', 'Marunouchi Line'],
      ],
      heading: ['Transfer at', 'Shinjuku Station'],
    });
    assert.deepEqual(shinjuku.texts, ['2', '3', '5', '7', '(min)']);
    assert.deepEqual(shinjuku.circles, ['#a8121a', null, null, null, null]);

    const shinjukuJp = await look({ st: trainState({ first: SHINJUKU, phase: 'now' }), en: false });
    assert.deepEqual(shinjukuJp.box.heading, ['新宿駅', '乗換えのご案内']);
    assert.equal(shinjukuJp.texts.at(-1), '(分)');

    const mejiro = await look({ st: trainState({ first: MEJIRO, phase: 'now' }), en: true });
    assert.equal(mejiro.box, null);
    assert.equal(mejiro.labels, 5);
    assert.equal(mejiro.texts.length, 5);
  });
});

// Runs the per-frame step for panels built from boards at each time and gives back, per
// frame, the document changes it made.
function framesWrites(page, boards, times, onCanvas = false) {
  return page.evaluate(
    ({ boards, times, onCanvas }) => {
      const panels = arcPanels(boards);
      return times.map((t) => mutationsDuring(() => arcTest.animate(panels, t, onCanvas)));
    },
    { boards, times, onCanvas }
  );
}

const range = (from, to, step = 1000 / 60) => {
  const out = [];
  for (let t = from; t < to; t += step) out.push(t);
  return out;
};

const OUTLINED = false;
const ON_CANVAS = true;

test('the per-frame step writes nothing while nothing moves', async () => {
  await withArcPage({}, async (page) => {
    const running = { st: trainState({ first: 0, phase: 'next' }), en: true };
    const standing = { st: trainState({ first: SHINJUKU, phase: 'now' }), en: false };

    for (const onCanvas of [OUTLINED, ON_CANVAS]) {
      // The first frame places the arrow and draws the sweep; the same moment again is quiet.
      const [first, again] = await framesWrites(page, [running, standing], [1000, 1000], onCanvas);
      assert.equal(first.length, onCanvas ? 6 + first.filter((w) => w.startsWith('canvas')).length : 8);
      assert.deepEqual(again, []);

      // Standing train, the band green from end to end: quiet for 2.3 s of every 4.2 s.
      const standingFrames = await framesWrites(page, [standing], range(1890 + 4200, 4199 + 4200), onCanvas);
      assert.ok(standingFrames.length > 130);
      assert.deepEqual(standingFrames.slice(1).flat(), []);

      // Running train, arrow at rest at the end of its glide while the band is all green.
      const resting = await framesWrites(page, [running], range(2600 * 21 + 1890, 2600 * 21 + 2236), onCanvas);
      assert.ok(resting.length > 15 && (2600 * 21) % 4200 === 0);
      assert.deepEqual(resting.slice(1).flat(), []);

      const gliding = await framesWrites(page, [running], range(100, 1800), onCanvas);
      const fading = await framesWrites(page, [running], range(2240, 2590), onCanvas);
      for (const frame of fading.slice(1)) assert.deepEqual(frame, ['attributes:opacity:am']);
      const perFrame = (frames) => (frames.slice(1).flat().length / (frames.length - 1)).toFixed(2);
      console.log(
        `${onCanvas ? 'on canvas' : 'outlined'}: writes and paints per frame: standing+green ${perFrame(standingFrames)}, ` +
          `resting+green ${perFrame(resting)}, gliding ${perFrame(gliding)}, fading ${perFrame(fading)}`
      );
      if (!onCanvas) {
        // While things move, only the moving parts are written, once each.
        for (const frame of gliding.slice(1)) {
          assert.deepEqual(frame.sort(), ['attributes:points:ag', 'attributes:points:agd', 'attributes:transform:am']);
        }
        continue;
      }
      const drawn = (frame) => frame.filter((w) => !w.startsWith('canvas'));
      const painted = (frame) => frame.filter((w) => w.startsWith('canvas'));
      // On canvas the first frame lays out the sweep's tiles once per panel.
      assert.deepEqual(drawn(first).filter((w) => w.startsWith('childList')), ['childList::asw', 'childList::asw']);
      // While things move: the arrow placed, the sweep's new slice painted (underside, then
      // face) on the tiles under it, a few at most.
      for (const frame of gliding.slice(1)) {
        assert.deepEqual(drawn(frame), ['attributes:transform:am']);
        const fills = painted(frame);
        assert.ok(fills.length >= 2 && fills.length <= 8 && fills.length % 2 === 0, fills.join());
        assert.ok(fills.every((w) => w === 'canvas:fill:tile'), fills.join());
      }
      // A new sweep cycle clears the tiles and paints its first slice.
      const [, restart] = await framesWrites(page, [running], [4190, 4200 + 200], onCanvas);
      const cleared = painted(restart).filter((w) => w === 'canvas:clearRect:tile').length;
      assert.ok(cleared > 4 && painted(restart).slice(0, cleared).every((w) => w === 'canvas:clearRect:tile'));
      assert.ok(painted(restart).slice(cleared).length >= 2);
    }
  });
});

test('an arrow no longer in the document is left alone', async () => {
  await withArcPage({}, async (page) => {
    const touched = await page.evaluate((board) => {
      const [P] = arcPanels([board]);
      arcTest.animate([P], 500);
      arcTest.animate([P], 500, true);
      P.bd.innerHTML = '';
      const seen = [];
      const obs = new MutationObserver((r) => seen.push(...r));
      for (const el of [P.am, P.ag, P.agd, P.sweep]) obs.observe(el, { attributes: true, childList: true });
      const painted = mutationsDuring(() => {
        arcTest.animate([P], 900);
        arcTest.animate([P], 900, true);
      });
      seen.push(...obs.takeRecords());
      obs.disconnect();
      return seen.length + painted.length;
    }, { st: trainState({ first: 3 }), en: true });
    assert.equal(touched, 0);
  });
});

// Compares two screenshots inside the page: how many pixels differ by more than 24 in any
// channel, and how many of those are not at an edge of the first picture (a pixel is at an
// edge when the 3 x 3 pixels around it are not all the same colour). Anti-aliasing can only
// change edge pixels; a shape, place, colour or moment that differs would change others.
function comparePictures(page, a, b) {
  return page.evaluate(
    async ([a, b]) => {
      const pixels = async (base64) => {
        const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const ctx = canvas.getContext('2d');
        ctx.drawImage(bitmap, 0, 0);
        return ctx.getImageData(0, 0, bitmap.width, bitmap.height);
      };
      const [one, two] = [await pixels(a), await pixels(b)];
      const { width, height } = one;
      const at = (img, x, y) => (y * width + x) * 4;
      const sameColour = (x0, y0, x1, y1) => {
        const i = at(one, x0, y0);
        const j = at(one, x1, y1);
        return one.data[i] === one.data[j] && one.data[i + 1] === one.data[j + 1] && one.data[i + 2] === one.data[j + 2];
      };
      let differ = 0;
      let offEdge = 0;
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const i = at(one, x, y);
          let most = 0;
          for (let c = 0; c < 3; c++) most = Math.max(most, Math.abs(one.data[i + c] - two.data[i + c]));
          if (most <= 24) continue;
          differ++;
          let edge = false;
          for (let dy = -1; dy <= 1 && !edge; dy++) {
            for (let dx = -1; dx <= 1 && !edge; dx++) {
              const nx = Math.min(width - 1, Math.max(0, x + dx));
              const ny = Math.min(height - 1, Math.max(0, y + dy));
              if (!sameColour(x, y, nx, ny)) edge = true;
            }
          }
          if (!edge) offEdge++;
        }
      }
      return { differ, offEdge };
    },
    [a.toString('base64'), b.toString('base64')]
  );
}

test('the sweep painted on canvas looks like its outlines rewritten every frame, but for anti-aliasing at its edges', async () => {
  // Four canvases: a running and a standing train, each drawn twice; the first of each pair
  // by the per-frame step with the sweep on canvas tiles, the second with the sweep as its
  // two outlines in the band's drawing (underside under the grey face, face on top),
  // rewritten whole on every frame.
  await withArcPage({}, async (page) => {
    const running = { st: trainState({ first: 4, phase: 'soon' }), en: true };
    const standing = { st: trainState({ first: SHINJUKU, phase: 'now' }), en: false };
    await page.evaluate((boards) => {
      window.pairs = arcPanels(boards);
      for (const P of [pairs[1], pairs[3]]) {
        P.side = P.agd;
        P.face = P.ag;
        P.sweep.remove();
      }
      window.rewrite = (P, t) => {
        const fr = arcTest.arcFrame(P.arc, t);
        const sw = arcTest.sweepPoints(P.arc.pts, fr.sweep);
        P.am.setAttribute('transform', fr.transform);
        P.am.setAttribute('opacity', fr.opacity);
        P.face.setAttribute('points', sw.face);
        P.side.setAttribute('points', sw.side);
      };
      // Steps both ways to time t; tells whether the arrows read the same and the painted
      // sweep reaches as far as the outlines.
      window.stepBoth = (t) => {
        const [a, b, c, d] = pairs;
        arcTest.animate([a, c], t, true);
        rewrite(b, t);
        rewrite(d, t);
        const arrow = (P) => [P.am.getAttribute('transform'), P.am.getAttribute('opacity')].join();
        const reach = arcTest.arcFrame(a.arc, t).sweep;
        return (
          arrow(a) === arrow(b) &&
          arrow(c) === arrow(d) &&
          arcTest.sweepReach(a.sweep) === reach &&
          arcTest.sweepReach(c.sweep) === arcTest.arcFrame(c.arc, t).sweep
        );
      };
    }, [running, running, standing, standing]);

    // The canvas's gradient is dithered by its place in the window, so every canvas is
    // photographed at the same place, alone.
    const clip = { x: 0, y: HEADER_H, width: 1600, height: CANVAS_H - HEADER_H };
    const shoot = async (n) => {
      await page.evaluate((n) => {
        pairs.forEach((P, m) => {
          const lcd = P.bd.parentElement;
          lcd.style.top = '0px';
          lcd.style.visibility = m === n ? 'visible' : 'hidden';
        });
      }, n);
      return page.screenshot({ clip });
    };
    const samples = [0, 400, 1000, 1900, 2418, 2599, 4210, 6000, 8400 + 300];
    let t = 0;
    let previous = null;
    let most = 0;
    for (const sample of samples) {
      // Every display frame up to the sample, as the page would see them.
      const same = await page.evaluate(
        ({ from, to }) => {
          for (let s = from; s < to; s += 1000 / 60) if (!stepBoth(s)) return s;
          return stepBoth(to) ? -1 : to;
        },
        { from: t, to: sample }
      );
      assert.equal(same, -1, `the moving parts differ at ${same} ms`);
      t = sample;
      const shots = [];
      for (let n = 0; n < 4; n++) shots.push(await shoot(n));
      if (process.env.ARC_SHOTS) shots.forEach((b, n) => writeFileSync(`${process.env.ARC_SHOTS}/${sample}-${n}.png`, b));
      for (const [mine, outlined, what] of [
        [0, 1, 'running'],
        [2, 3, 'standing'],
      ]) {
        const { differ, offEdge } = await comparePictures(page, shots[outlined], shots[mine]);
        // The sweep's outlines run about 5,400 px over the screen (the face's two long edges
        // and the underside's lower one, about 1,350 px each, and the seams with the grey
        // band); a pixel along them may be shaded a little differently by painting slices
        // than by filling one polygon, and a few hundred do (322 at most when this was
        // written). Up to 800 may; nothing away from an edge may differ.
        assert.equal(offEdge, 0, `${what} train at ${sample} ms: ${offEdge} pixels off the edges differ`);
        assert.ok(differ <= 800, `${what} train at ${sample} ms: ${differ} edge pixels differ`);
        most = Math.max(most, differ);
      }
      // The photographs do show the motion: the running train's picture moves on.
      if (previous) assert.ok(!previous.equals(shots[0]), `the picture moved by ${sample} ms`);
      previous = shots[0];
    }
    console.log(`at most ${most} edge pixels differ by more than 24 in a channel`);
  });
});
