// The train information screen in Chromium: its two pages taking turns every 4 s, a new
// notice every 64 s, the English table of the normal-service notice, its faces and place.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, runTo } from './harness.js';

// In Asia/Tokyo: block 28082702 shows the normal-service notice, the block after it a
// notice of a restart at 8:30, and block 28082888 an expected restart at 13:15.
const NORMAL_BLOCK = 28082702;
const ETA_BLOCK = 28082888;
const NORMAL_TEXT = '現在、首都圏のJR線は平常どおり運転しています。';

const chromium = useBrowser();

// What the first panel's body shows: the title, the page indicator and either page.
function body(page) {
  return page.evaluate(() => {
    const bd = document.querySelector('.bd');
    const text = (sel) => bd.querySelector(sel)?.innerText ?? null;
    return {
      title: [...bd.querySelectorAll('.sub > *')].map((el) => el.textContent),
      ipg: text('.ipg'),
      ij: text('.ij'),
      rows: [...bd.querySelectorAll('.it tr')].map((tr) => [...tr.children].map((c) => c.textContent)),
    };
  });
}

test('with screen=info the pages take turns every 4 s and the notice changes every 64 s', async () => {
  const t0 = NORMAL_BLOCK * 64000;
  await chromium.withPage({ query: 'cars=1&screen=info', time: t0 + 100, timezoneId: 'Asia/Tokyo' }, async (page) => {
    const title = ['運行情報', 'Train Information'];
    assert.deepEqual(await body(page), { title, ipg: '1/2', ij: NORMAL_TEXT, rows: [] });

    // Note when the body is rebuilt from here on (ms into the block).
    await page.evaluate((start) => {
      window.rebuilt = [];
      const observer = new MutationObserver((records) => records.forEach(() => window.rebuilt.push(Date.now() - start)));
      observer.observe(document.querySelector('.bd'), { childList: true });
    }, t0);

    await runTo(page, t0 + 3900);
    assert.deepEqual(await page.evaluate(() => window.rebuilt), []);

    // The normal-service notice's English table: Line and Status only.
    await runTo(page, t0 + 4100);
    assert.deepEqual(await body(page), {
      title,
      ipg: '2/2',
      ij: null,
      rows: [
        ['Line', 'JR lines (Tokyo area)'],
        ['Status', 'Operating normally'],
      ],
    });

    for (let t = 8000; t < 64000; t += 4000) {
      await runTo(page, t0 + t + 100);
      const shown = await body(page);
      assert.equal(shown.ipg, t % 8000 === 0 ? '1/2' : '2/2', `at ${t} ms`);
      assert.equal(shown.ij === NORMAL_TEXT, t % 8000 === 0, `at ${t} ms`);
    }

    // The next block: its own notice, with the bracketed line name on a line of its own.
    await runTo(page, t0 + 64100);
    const next = await body(page);
    assert.equal(next.ipg, '1/2');
    assert.equal(
      next.ij,
      '【中央・総武線各駅停車】\n信号故障の影響で運転を見合わせていましたが、8時30分頃に運転を再開しました。現在、上下線の一部列車に遅れが出ています。',
    );
    // Every page turn came exactly on its 4 s beat.
    const rebuilt = await page.evaluate(() => window.rebuilt);
    for (let t = 4000; t <= 64000; t += 4000) assert.ok(rebuilt.includes(t), `no new page at ${t} ms: ${rebuilt}`);

    // Where the pieces sit on the canvas, and that the embedded faces draw them.
    const look = await page.evaluate(async () => {
      const bd = document.querySelector('.bd').getBoundingClientRect();
      const ij = document.querySelector('.ij');
      const ipg = document.querySelector('.ipg').getBoundingClientRect();
      const head = document.createRange();
      head.selectNodeContents(ij.firstChild);
      const lines = new Set([...ij.childNodes].flatMap((n) => {
        const r = document.createRange();
        r.selectNodeContents(n);
        return [...r.getClientRects()].map((rect) => Math.round(rect.top));
      }));
      await document.fonts.ready;
      return {
        ij: [ij.getBoundingClientRect().left - bd.left, ij.getBoundingClientRect().top - bd.top, ij.offsetWidth],
        ipg: [Math.round(bd.right - ipg.right), Math.round(bd.bottom - ipg.bottom)],
        headRows: head.getClientRects().length,
        lines: lines.size,
        face: getComputedStyle(ij).fontFamily.split(',')[0],
        jp500: [...document.fonts].find((f) => f.family === 'Noto Sans JP' && f.weight === '500').status,
      };
    });
    assert.deepEqual(look.ij, [90, 100, 1420]);
    assert.deepEqual(look.ipg, [40, 22]);
    assert.equal(look.headRows, 1);
    assert.ok(look.lines >= 2, `the notice took ${look.lines} lines`);
    assert.equal(look.face, '"Noto Sans JP"');
    assert.equal(look.jp500, 'loaded');
  });
});

test('the English table in Noto Sans Mono; times stay 24-hour under the 12-hour clock', async () => {
  const t0 = ETA_BLOCK * 64000;
  await chromium.withPage({ query: 'cars=1&screen=info&clock=12', time: t0 + 4100, timezoneId: 'Asia/Tokyo' }, async (page) => {
    const shown = await body(page);
    assert.equal(shown.ipg, '2/2');
    assert.deepEqual(shown.rows, [
      ['Line', 'Ueno-Tokyo Line'],
      ['Direction', 'Outbound'],
      ['Status', 'Suspended, resuming around 13:15'],
      ['Cause', 'Heavy snow'],
    ]);
    const look = await page.evaluate(async () => {
      const table = document.querySelector('.it');
      const bd = document.querySelector('.bd').getBoundingClientRect();
      const th = getComputedStyle(table.querySelector('th'));
      await document.fonts.ready;
      return {
        box: [table.getBoundingClientRect().left - bd.left, table.getBoundingClientRect().top - bd.top, table.offsetWidth],
        face: getComputedStyle(table).fontFamily.split(',')[0],
        mono: [...document.fonts].find((f) => f.family === 'Noto Sans Mono').status,
        th: [th.backgroundColor, th.color, th.width],
      };
    });
    assert.deepEqual(look.box, [50, 96, 1500]);
    assert.equal(look.face, '"Noto Sans Mono"');
    assert.equal(look.mono, 'loaded');
    assert.deepEqual(look.th, ['rgb(143, 147, 230)', 'rgb(28, 31, 88)', '400px']);

    // The time would fall across the line end; it moves to the next line whole.
    await runTo(page, t0 + 8100);
    assert.match((await body(page)).ij, /運転再開は13時15分頃を見込んでいます。$/);
    const time = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('.ij .nw'));
      return [range.toString(), range.getClientRects().length];
    });
    assert.deepEqual(time, ['13時15分', 1]);
  });
});
