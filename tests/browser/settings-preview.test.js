// The settings page's preview and layout in Chromium: the train page scaled to fill the
// preview box exactly, reloaded only for a new clock format, out of the pointer's and
// the keyboard's reach; and a form that fits the dialog without scrolling.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openSettings, goSettings, previewFrame, posted, DIALOG, LINUX_DIALOG } from './settings-harness.js';

const WINDOWS_DIALOG = DIALOG;

const chromium = useBrowser();

// The preview box inside its border, the frame as drawn (scale included) and the dimming layer.
function boxes(page) {
  return page.evaluate(() => {
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const pv = document.getElementById('pv');
    const s = getComputedStyle(pv);
    const r = rect(pv);
    const bl = parseFloat(s.borderLeftWidth);
    const bt = parseFloat(s.borderTopWidth);
    const inner = {
      x: r.x + bl,
      y: r.y + bt,
      w: r.w - bl - parseFloat(s.borderRightWidth),
      h: r.h - bt - parseFloat(s.borderBottomWidth),
    };
    return { inner, fr: rect(document.getElementById('fr')), pd: rect(document.getElementById('pd')) };
  });
}

function assertSameBox(got, want, what) {
  for (const k of ['x', 'y', 'w', 'h']) {
    assert.ok(Math.abs(got[k] - want[k]) < 0.02, `${what}.${k}: ${got[k]} against ${want[k]}`);
  }
}

test('the preview shows one car of the train page, scaled to fill the box exactly', async () => {
  const sizes = [
    { viewport: DIALOG, dpr: 1 },
    { viewport: { width: 587, height: 810 }, dpr: 1.25 },
    { viewport: { width: 592, height: 820 }, dpr: 1.5 },
    { viewport: { width: 592, height: 830 }, dpr: 2 },
  ];
  for (const { viewport, dpr } of sizes) {
    const what = `${viewport.width}x${viewport.height}@${dpr}`;
    const page = await openSettings(chromium.browser, { viewport, dpr });
    const { inner, fr, pd } = await boxes(page);
    assert.ok(Math.abs(inner.w / inner.h - 16 / 9) < 1e-3, `${what}: box ${inner.w} x ${inner.h}`);
    assertSameBox(fr, inner, `${what} frame`);
    assertSameBox(pd, inner, `${what} layer`);

    const frame = previewFrame(page);
    await frame.waitForURL(/\/tetsumado\.html\?cars=1&clock=24$/);
    await frame.waitForFunction(() => document.querySelectorAll('.car').length === 1);
    assert.deepEqual(await frame.evaluate(() => [innerWidth, innerHeight]), [1600, 900], what);
    assert.deepEqual(page.errors, [], what);
    await page.context().close();
  }
});

test('a resized window scales the preview again', async () => {
  const page = await openSettings(chromium.browser);
  // Listening after the page does, so the page has answered each resize when this counts it.
  await page.evaluate(() => {
    addEventListener('resize', () => {
      window.__resizedTo = `${innerWidth}x${innerHeight}`;
    });
  });
  for (const [width, height] of [[700, 900], [480, 700], [DIALOG.width, DIALOG.height]]) {
    await page.setViewportSize({ width, height });
    await page.waitForFunction((size) => window.__resizedTo === size, `${width}x${height}`);
    const { inner, fr } = await boxes(page);
    assertSameBox(fr, inner, `${width}x${height} frame`);
  }
  assert.equal((await page.evaluate(() => window.__frameAddresses)).length, 1, 'a resize never reloads the preview');
  await page.context().close();
});

test('the slider never reloads the preview; the other clock format always does, the same one never', async () => {
  const page = await openSettings(chromium.browser, { query: 'dim=20' });
  const frame = previewFrame(page);
  const addresses = () => page.evaluate(() => window.__frameAddresses);
  const loads = () => page.evaluate(() => window.__frameLoads);
  assert.deepEqual(await addresses(), ['tetsumado.html?cars=1&clock=24']);
  await frame.evaluate(() => {
    window.__sameDocument = true;
  });

  await page.focus('#br');
  for (const key of ['ArrowLeft', 'ArrowLeft', 'Home', 'End', 'ArrowLeft']) await page.keyboard.press(key);
  const box = await page.locator('#br').boundingBox();
  await page.mouse.click(box.x + box.width * 0.3, box.y + box.height / 2);
  await page.click('#clk button[value="24"]');
  assert.deepEqual(await addresses(), ['tetsumado.html?cars=1&clock=24']);
  assert.equal(await loads(), 1);
  assert.equal(await frame.evaluate(() => window.__sameDocument), true);

  const steps = [
    ['12', 2],
    ['12', 2],
    ['24', 3],
    ['12', 4],
  ];
  for (const [clock, n] of steps) {
    await page.click(`#clk button[value="${clock}"]`);
    await page.waitForFunction((k) => window.__frameLoads === k, n);
    const list = await addresses();
    assert.equal(list.length, n, `after choosing ${clock}`);
    assert.equal(list.at(-1), `tetsumado.html?cars=1&clock=${clock}`);
    await frame.waitForURL(new RegExp(`/tetsumado\\.html\\?cars=1&clock=${clock}$`));
  }
  assert.equal(await frame.evaluate(() => window.__sameDocument), undefined, 'the new format is a new document');
  assert.deepEqual(await posted(page), []);
  await page.context().close();
});

test('the pointer passes through the preview, and clicking it moves no focus', async () => {
  const page = await openSettings(chromium.browser);
  const { inner } = await boxes(page);
  const cx = inner.x + inner.w / 2;
  const cy = inner.y + inner.h / 2;
  assert.equal(await page.evaluate(([x, y]) => document.elementFromPoint(x, y).id, [cx, cy]), 'pv');
  await page.mouse.click(cx, cy);
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  assert.equal(await page.evaluate(() => document.hasFocus()), true, 'the focus stays with the form, not the frame');
  await page.keyboard.press('Escape');
  assert.deepEqual((await posted(page)).map((m) => m.value), ['{"action":"cancel"}']);
  await page.context().close();
});

test('at each dialog\'s size everything fits above the footer, and the page never scrolls', async () => {
  // The Windows dialog, and the Linux one with its added rows, as tall as the host makes it.
  for (const [query, DIALOG] of [['', WINDOWS_DIALOG], ['rows=linux&idle=15', LINUX_DIALOG]]) {
    const page = await openSettings(chromium.browser, { query, viewport: DIALOG });
    const got = await page.evaluate(() => {
      const r = (sel) => document.querySelector(sel).getBoundingClientRect();
      const footer = r('footer');
      const cancel = r('#cancel');
      const ok = r('#ok');
      return {
        header: r('#hd').height,
        captionBottom: r('#cap').bottom,
        footer: { top: footer.top, bottom: footer.bottom, left: footer.left, width: footer.width },
        buttons: [...document.querySelectorAll('footer button')].map((b) => b.textContent),
        gap: ok.left - cancel.right,
        widths: [cancel.width, ok.width],
        right: innerWidth - ok.right,
        size: [innerWidth, innerHeight],
        scroll: document.scrollingElement.scrollHeight,
        title: document.title,
        lang: document.documentElement.lang,
      };
    });
    assert.equal(got.header, 84);
    assert.ok(got.captionBottom <= got.footer.top, `caption ends at ${got.captionBottom}, footer starts at ${got.footer.top}`);
    assert.deepEqual(got.footer, { top: got.footer.top, bottom: DIALOG.height, left: 0, width: DIALOG.width });
    assert.deepEqual(got.buttons, ['Cancel', 'Save']);
    assert.equal(got.gap, 10);
    // At least 84 px inside the padding (2 x 14) and the border (2 x 1).
    for (const w of got.widths) assert.ok(w >= 84 + 28 + 2, `button ${w} wide`);
    assert.equal(got.right, 22);
    assert.equal(got.scroll, DIALOG.height, query);
    assert.equal(got.title, 'Kiriwa Line Tetsumado Saver');
    assert.equal(got.lang, 'en');

    await page.mouse.move(200, 400);
    await page.mouse.wheel(0, 600);
    await page.keyboard.press('End');
    await page.keyboard.press('Space');
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, document.scrollingElement.scrollTop]), [0, 0, 0]);
    await page.context().close();
  }
});

test('the idle start row shows only where the host names it, and every dialog saves its value', async () => {
  for (const [query, shown, saved] of [
    ['idle=15', false, 15],
    ['rows=linux', true, 0],
    ['rows=linux&idle=45', true, 45],
    ['rows=windows&idle=7', false, 7],
  ]) {
    const page = await openSettings(chromium.browser, { query, viewport: LINUX_DIALOG });
    const row = page.locator('.row[data-dialog="linux"]');
    assert.equal(await row.isVisible(), shown, query);
    assert.equal(await page.locator('#idlev').textContent(), saved === 0 ? 'Off' : `${saved} min`, query);
    await page.keyboard.press('Enter');
    assert.equal(JSON.parse((await posted(page)).at(-1).value).idleStart, saved, query);
    await page.context().close();
  }
  const page = await openSettings(chromium.browser, { query: 'rows=linux&idle=2', viewport: LINUX_DIALOG });
  await page.focus('#idle');
  for (const key of ['ArrowLeft', 'ArrowLeft']) await page.keyboard.press(key);
  assert.equal(await page.locator('#idlev').textContent(), 'Off');
  await page.keyboard.press('End');
  assert.equal(await page.locator('#idlev').textContent(), '120 min');
  await page.keyboard.press('Enter');
  assert.equal(JSON.parse((await posted(page)).at(-1).value).idleStart, 120);
  await page.context().close();
});
