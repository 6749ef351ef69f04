// The page draws with the fonts it carries, not with the machine's own Noto fonts
// (which look the same, so this asks the browser rather than looking).

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openPage, runTo, settle } from './harness.js';

const chromium = useBrowser();

const FACES = [
  'Noto Sans 300',
  'Noto Sans 400',
  'Noto Sans 500',
  'Noto Sans 600',
  'Noto Sans 700',
  'Noto Sans JP 300',
  'Noto Sans JP 400',
  'Noto Sans JP 500',
  'Noto Sans JP 700',
  'Noto Sans Mono 500',
];

test('the page opens from disk with no network and loads its ten embedded faces', async () => {
  const page = await openPage(chromium.browser, { query: 'cars=1', time: 0 });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  try {
    await page.context().setOffline(true);
    await page.reload();
    await settle(page);
    const faces = await page.evaluate(async () => {
      await Promise.all([...document.fonts].map((f) => f.load()));
      return [...document.fonts].map((f) => ({ face: `${f.family} ${f.weight}`, style: f.style, display: f.display, status: f.status }));
    });
    assert.deepEqual(
      faces.map((f) => f.face),
      FACES,
    );
    for (const f of faces) assert.deepEqual([f.style, f.display, f.status], ['normal', 'block', 'loaded'], f.face);
    assert.deepEqual(
      requests.filter((url) => !url.startsWith('data:')).map((url) => url.replace(/\?.*/, '').split('/').at(-1)),
      ['tetsumado.html'],
    );
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
});

test('every piece of header text is drawn in an embedded face', async () => {
  const page = await openPage(chromium.browser, { query: 'cars=1&clock=12', time: 0, width: 640, height: 360 });
  try {
    await settle(page);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('DOM.enable');
    await cdp.send('CSS.enable');
    const fontsOf = async (selector) => {
      const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
      const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
      assert.ok(nodeId, selector);
      const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
      return fonts;
    };
    // [selector, PostScript names of the faces that draw it, its children included]
    const kanji = [
      ['.dk', 'NotoSansCJKjp-Medium'],
      ['.ds', 'NotoSansCJKjp-Regular'],
      ['.stat', 'NotoSansCJKjp-Medium'],
      ['.c3', 'NotoSans-Bold'],
      ['.jy i', 'NotoSansCJKjp-Bold'],
      ['.jy span', 'NotoSans-SemiBold'],
      ['.nm .k', 'NotoSansCJKjp-Medium'],
      ['.clock .ap', 'NotoSansCJKjp-Regular'],
      ['.cn', 'NotoSans-Light'],
      ['.gs', 'NotoSansCJKjp-Regular'],
    ];
    const english = [
      ['.d1', 'NotoSans-Regular'],
      ['.d2', 'NotoSans-Medium'],
      ['.stat', 'NotoSans-Medium'],
      ['.nm .e', 'NotoSans-SemiBold'],
      ['.clock', ['NotoSans-Light', 'NotoSans-Regular']],
      ['.clock .ap', 'NotoSans-Regular'],
      ['.cl', 'NotoSans-Regular'],
    ];
    const check = async (rows) => {
      for (const [selector, face] of rows) {
        const fonts = await fontsOf(selector);
        assert.ok(fonts.length > 0, selector);
        for (const f of fonts) assert.equal(f.isCustomFont, true, `${selector}: ${f.familyName} is the machine's`);
        assert.deepEqual(
          fonts.map((f) => f.postScriptName).sort(),
          [face].flat(),
          selector,
        );
      }
    };
    await check(kanji);
    await runTo(page, 8000);
    await check(english);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
});
