// The header in Chromium: texts through the language beats, clock, badge, fitting,
// and the promise that a tick in which nothing visible changes writes nothing.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, runTo } from './harness.js';
import { LOOPS, getState } from '../../pages/train/src/clock.js';
import { beat, KANJI, KANA, ENGLISH } from '../../pages/train/src/header.js';
import { driftOffset } from '../../pages/train/src/layout.js';

const chromium = useBrowser();

// What the first panel's header says, slot by slot.
function header(page) {
  return page.evaluate(() => {
    const hd = document.querySelector('.hd');
    const text = (sel) => hd.querySelector(sel).textContent;
    const jyh = hd.querySelector('.jyh');
    return {
      dest: [...hd.querySelectorAll('.dest .dk, .dest .ds, .dest .d1, .dest .d2')].map((el) => el.textContent),
      stat: text('.stat'),
      c3: text('.c3'),
      badge: text('.jyh'),
      badgeTop: getComputedStyle(jyh).top,
      name: text('.nm'),
      clock: text('.clock'),
      car: [...hd.querySelectorAll('.carn > *')].map((el) => el.textContent),
    };
  });
}

// The first moment at or after t that falls in the given language beat.
function inBeat(t, lp) {
  while (beat(t) !== lp) t += 1000;
  return t;
}

// Start of the inner-loop leg that arrives at station `to`.
function legTo(to) {
  return LOOPS[0].legs.find((l) => l.to === to);
}

test('the worked example: 0 ms, through the kanji, kana and English beats', async () => {
  await chromium.withPage({ query: 'cars=1', time: 0, width: 640, height: 360 }, async (page) => {
    assert.deepEqual(await header(page), {
      dest: ['上野・池袋', '方面'],
      stat: '次は',
      c3: 'KND',
      badge: 'JY02',
      badgeTop: '128px',
      name: '神田',
      clock: '0:00',
      car: ['1', '号車'],
    });
    const spread = await page.evaluate(() => document.querySelector('.nm .k > span').style.letterSpacing);
    assert.equal(spread, '0.8em');

    await runTo(page, 4000);
    const kana = await header(page);
    assert.deepEqual([kana.dest, kana.stat, kana.name, kana.car], [['上野・池袋', '方面'], 'つぎは', 'かんだ', ['1', '号車']]);

    await runTo(page, 8000);
    const english = await header(page);
    assert.deepEqual(english, {
      dest: ['Bound for', 'Ueno &', 'Ikebukuro'],
      stat: 'Next',
      c3: 'KND',
      badge: 'JY02',
      badgeTop: '128px',
      name: 'Kanda',
      clock: '0:00',
      car: ['Car No.', '1'],
    });
  });
});

test('status words follow the phase: arriving and standing', async () => {
  const soon = inBeat(73001, KANA);
  assert.equal(getState(soon).phase, 'soon');
  await chromium.withPage({ query: 'cars=1', time: soon, width: 320, height: 180 }, async (page) => {
    assert.equal((await header(page)).stat, 'まもなく');
    await runTo(page, inBeat(95000, ENGLISH) + 100); // the first tick after the arrival
    const h = await header(page);
    assert.deepEqual([h.stat, h.name, h.dest], ['Now stopping at', 'Kanda', ['Bound for', 'Ueno &', 'Ikebukuro']]);
  });
});

test('the 12-hour clock in both languages, from the local time', async () => {
  const rows = [
    ['UTC', Date.UTC(2025, 0, 1, 0, 5), ['午前12:05', '12:05AM'], '0:05'],
    ['UTC', Date.UTC(2025, 0, 1, 12, 30), ['午後12:30', '12:30PM'], '12:30'],
    ['Asia/Tokyo', Date.UTC(2025, 0, 1, 4, 7), ['午後1:07', '1:07PM'], '13:07'],
  ];
  for (const [timezoneId, minute, [jp, en], h24] of rows) {
    await chromium.withPage({ query: 'cars=1&clock=12', time: inBeat(minute, KANJI), timezoneId, width: 320, height: 180 }, async (page) => {
      const ap = () =>
        page.evaluate(() => {
          const el = document.querySelector('.clock .ap');
          const clock = document.querySelector('.clock').getBoundingClientRect();
          const r = el.getBoundingClientRect();
          return { jp: el.classList.contains('jp'), beforeClock: r.right <= clock.left, afterDigits: r.left > clock.left };
        });
      assert.equal((await header(page)).clock, jp);
      assert.deepEqual(await ap(), { jp: true, beforeClock: true, afterDigits: false });
      await runTo(page, inBeat(minute, ENGLISH));
      assert.equal((await header(page)).clock, en);
      assert.deepEqual(await ap(), { jp: false, beforeClock: false, afterDigits: true });
    });
    await chromium.withPage({ query: 'cars=1', time: minute, timezoneId, width: 160, height: 90 }, async (page) => {
      assert.equal((await header(page)).clock, h24);
    });
  }
});

test('without a code the badge moves up into its place', async () => {
  // Approaching Okachimachi (no code), then Ueno (UEN).
  await chromium.withPage({ query: 'cars=1', time: legTo(3).start, width: 320, height: 180 }, async (page) => {
    let h = await header(page);
    assert.deepEqual([h.c3, h.badge, h.badgeTop], ['', 'JY04', '104px']);
    assert.equal(await page.evaluate(() => document.querySelector('.jyh').className), 'jyh noc');
    await runTo(page, legTo(4).start);
    h = await header(page);
    assert.deepEqual([h.c3, h.badge, h.badgeTop], ['UEN', 'JY05', '128px']);
    assert.equal(await page.evaluate(() => document.querySelector('.jyh').className), 'jyh');
  });
});

test('fit narrows a name that is too wide to its room and leaves no transform on one that fits', async () => {
  const name = (page) =>
    page.evaluate(() => {
      const el = document.querySelector('.nm > *');
      const nm = document.querySelector('.nm');
      const scale = document.querySelector('.lcd').getBoundingClientRect().width / 1600;
      const r = el.getBoundingClientRect();
      const box = nm.getBoundingClientRect();
      return {
        text: el.textContent,
        transform: el.style.transform,
        layoutWidth: el.offsetWidth,
        shownWidth: r.width / scale,
        shownHeight: r.height / scale,
        layoutHeight: el.offsetHeight,
        centreOffset: (r.left + r.width / 2 - (box.left + box.width / 2)) / scale,
      };
    });
  // Approaching Takanawa Gateway, the longest name, in the kanji beat; then Tamachi.
  const takanawa = inBeat(legTo(25).start, KANJI);
  await chromium.withPage({ query: 'cars=1', time: takanawa, width: 800, height: 450 }, async (page) => {
    let n = await name(page);
    assert.equal(n.text, '高輪ゲートウェイ');
    assert.match(n.transform, /^scaleX\(0\.\d{1,3}\)$/);
    assert.ok(n.layoutWidth > 790);
    assert.ok(Math.abs(n.shownWidth - 790) < 1, `shown ${n.shownWidth}`);
    assert.ok(Math.abs(n.shownHeight - n.layoutHeight) < 0.5, 'height untouched');
    assert.ok(Math.abs(n.centreOffset) < 1, 'squeezed about its centre');

    await runTo(page, inBeat(takanawa, ENGLISH));
    n = await name(page);
    assert.equal(n.text, 'Takanawa Gateway');
    assert.match(n.transform, /^scaleX\(0\.\d{1,3}\)$/);
    assert.ok(Math.abs(n.shownWidth - 790) < 1, `shown ${n.shownWidth}`);

    await runTo(page, inBeat(legTo(26).start, KANJI));
    n = await name(page);
    assert.equal(n.text, '田町');
    assert.equal(n.transform, '');
    assert.ok(n.layoutWidth <= 790);
  });
  // The destination lines fit their 380 px without squeezing.
  await chromium.withPage({ query: 'cars=1', time: inBeat(0, ENGLISH), width: 320, height: 180 }, async (page) => {
    const transforms = await page.evaluate(() => [...document.querySelectorAll('.d2, .dk')].map((el) => el.style.transform));
    assert.deepEqual(transforms, ['', '']);
  });
});

test('a tick in which nothing visible changes writes nothing to the document', async () => {
  // A stretch inside one language beat and one clock minute, with no drift step and
  // no change of phase or target, for both panels.
  // Drift steps fall on whole seconds after load, which is at t - 2000.
  const quiet = (t) => {
    const end = t + 3800;
    const a = getState(t);
    const b = getState(end);
    const drift = (ms) => [0, 1].map((i) => driftOffset(ms / 1000, i).join()).join();
    let same = a.phase === b.phase && a.from === b.from && a.to === b.to;
    same &&= beat(t) === beat(end) && Math.floor(t / 60000) === Math.floor(end / 60000);
    for (let ms = t - 1000; ms <= end; ms += 1000) same &&= drift(ms) === drift(t - 1000);
    return same;
  };
  let t = Math.ceil(Date.UTC(2025, 5, 1, 9, 0, 4) / 4000) * 4000 + 100;
  while (beat(t) !== KANA || !quiet(t)) t += 4000;

  await chromium.withPage({ query: 'cars=2', time: t - 2000, width: 640, height: 180 }, async (page) => {
    await runTo(page, t);
    await page.evaluate(() => {
      window.mutations = [];
      // The body's moving parts (the arc map's arrow and sweep, the loop map's train marker)
      // are animated on purpose; everything else must stand still.
      const animated = (r) => r.type === 'attributes' && r.target.closest('.bd') && r.target.closest('.am, .ag, .agd, .asw, .lm');
      new MutationObserver((records) =>
        window.mutations.push(...records.filter((r) => !animated(r)).map((r) => `${r.type} ${r.target.className || r.target.nodeName}`)),
      ).observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
    for (let i = 0; i < 37; i++) await page.clock.runFor(100);
    assert.deepEqual(await page.evaluate(() => window.mutations), []);

    // The observer does see the writes at the next beat.
    await runTo(page, t + 4000); // the next beat
    const written = await page.evaluate(() => window.mutations.length);
    assert.ok(written > 0);
  });
});
