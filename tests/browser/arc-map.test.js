// The arc map in Chromium: fitted labels, the transfer box, and the per-frame step, which
// must write nothing while nothing moves and still give the picture of a full rewrite.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { launch } from './harness.js';
import { openArcPage, trainState, CANVAS_H, HEADER_H } from './arc-harness.js';

const TAKANAWA = 25;
const SHINJUKU = 16;
const MEJIRO = 13;

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser?.close();
});

async function withArcPage(options, fn) {
  const page = await openArcPage(browser, options);
  try {
    await fn(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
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
function framesWrites(page, boards, times) {
  return page.evaluate(
    ({ boards, times }) => {
      const panels = arcPanels(boards);
      return times.map((t) => mutationsDuring(() => arcTest.animate(panels, t)));
    },
    { boards, times }
  );
}

const range = (from, to, step = 1000 / 60) => {
  const out = [];
  for (let t = from; t < to; t += step) out.push(t);
  return out;
};

test('the per-frame step writes nothing while nothing moves', async () => {
  await withArcPage({}, async (page) => {
    const running = { st: trainState({ first: 0, phase: 'next' }), en: true };
    const standing = { st: trainState({ first: SHINJUKU, phase: 'now' }), en: false };

    // The first frame places the arrow and shapes the sweep; the same moment again is quiet.
    const [first, again] = await framesWrites(page, [running, standing], [1000, 1000]);
    assert.equal(first.length, 8);
    assert.deepEqual(again, []);

    // Standing train, the band green from end to end: quiet for 2.3 s of every 4.2 s.
    const standingFrames = await framesWrites(page, [standing], range(1890 + 4200, 4199 + 4200));
    assert.ok(standingFrames.length > 130);
    assert.deepEqual(standingFrames.slice(1).flat(), []);

    // Running train, arrow at rest at the end of its glide while the band is all green.
    const resting = await framesWrites(page, [running], range(2600 * 21 + 1890, 2600 * 21 + 2236));
    assert.ok(resting.length > 15 && (2600 * 21) % 4200 === 0);
    assert.deepEqual(resting.slice(1).flat(), []);

    // While things move, only the moving parts are written, once each.
    const gliding = await framesWrites(page, [running], range(100, 1800));
    for (const frame of gliding.slice(1)) {
      assert.deepEqual(frame.sort(), ['attributes:points:ag', 'attributes:points:agd', 'attributes:transform:am']);
    }
    const fading = await framesWrites(page, [running], range(2240, 2590));
    for (const frame of fading.slice(1)) assert.deepEqual(frame, ['attributes:opacity:am']);
    const perFrame = (frames) => (frames.slice(1).flat().length / (frames.length - 1)).toFixed(2);
    console.log(
      `writes per frame: standing+green ${perFrame(standingFrames)}, resting+green ${perFrame(resting)}, ` +
        `gliding ${perFrame(gliding)}, fading ${perFrame(fading)}`
    );
  });
});

test('an arrow no longer in the document is left alone', async () => {
  await withArcPage({}, async (page) => {
    const touched = await page.evaluate((board) => {
      const [P] = arcPanels([board]);
      arcTest.animate([P], 500);
      P.bd.innerHTML = '';
      const seen = [];
      const obs = new MutationObserver((r) => seen.push(...r));
      for (const el of [P.am, P.ag, P.agd]) obs.observe(el, { attributes: true });
      arcTest.animate([P], 900);
      seen.push(...obs.takeRecords());
      obs.disconnect();
      return seen.length;
    }, { st: trainState({ first: 3 }), en: true });
    assert.equal(touched, 0);
  });
});

test('the picture equals rewriting every frame', async () => {
  // Four canvases: a running and a standing train, each drawn twice; the first of each pair
  // by the per-frame step, the second by rewriting every moving part on every frame.
  await withArcPage({}, async (page) => {
    const running = { st: trainState({ first: 4, phase: 'soon' }), en: true };
    const standing = { st: trainState({ first: SHINJUKU, phase: 'now' }), en: false };
    await page.evaluate((boards) => {
      window.pairs = arcPanels(boards);
      window.rewrite = (P, t) => {
        const fr = arcTest.arcFrame(P.arc, t);
        const sw = arcTest.sweepPoints(P.arc.pts, fr.sweep);
        P.am.setAttribute('transform', fr.transform);
        P.am.setAttribute('opacity', fr.opacity);
        P.ag.setAttribute('points', sw.face);
        P.agd.setAttribute('points', sw.side);
      };
      // Steps both ways to time t; tells whether every moving part reads the same in both.
      window.stepBoth = (t) => {
        const [a, b, c, d] = pairs;
        arcTest.animate([a, c], t);
        rewrite(b, t);
        rewrite(d, t);
        const read = (P) => [P.am.getAttribute('transform'), P.am.getAttribute('opacity'), P.ag.getAttribute('points'), P.agd.getAttribute('points')];
        return JSON.stringify(read(a)) === JSON.stringify(read(b)) && JSON.stringify(read(c)) === JSON.stringify(read(d));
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
      assert.ok(shots[0].equals(shots[1]), `running train at ${sample} ms`);
      assert.ok(shots[2].equals(shots[3]), `standing train at ${sample} ms`);
      // The photographs do show the motion: the running train's picture moves on.
      if (previous) assert.ok(!previous.equals(shots[0]), `the picture moved by ${sample} ms`);
      previous = shots[0];
    }
  });
});
