// The page tells its host when its first whole frame is on screen: after the fonts are in and
// every header names its station, never before, and only once. Unseen, it says it rests instead.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, newContext, pageUrl, pauseClockAt } from './harness.js';

const chromium = useBrowser();

// The host's channel, as both hosts give it to the top frame, writing down each message with what
// was on the page when it was sent. startHidden: the page comes up where nobody can see it.
function hostChannel(startHidden) {
  window.told = [];
  const hidden = { now: startHidden };
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden.now });
  window.showPage = (shown) => {
    hidden.now = !shown;
    document.dispatchEvent(new Event('visibilitychange'));
  };
  const postMessage = (text) =>
    window.told.push({
      text,
      fonts: document.fonts.status,
      names: [...document.querySelectorAll('.car .nm')].map((nm) => nm.textContent),
    });
  Object.defineProperty(window, 'chrome', { value: { webview: { postMessage } } });
}

// Opens the train page with the host's channel in place and the clock paused, as openPage does.
async function openWithChannel(query, startHidden) {
  const context = await newContext(chromium.browser, { viewport: { width: 1600, height: 900 } });
  await pauseClockAt(context, Date.UTC(2026, 4, 1, 3, 0, 0));
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  await page.addInitScript(hostChannel, startHidden);
  await page.goto(pageUrl(query));
  return page;
}

// Runs the page's clock a frame at a time until it has told `count` messages: for as long as
// the fonts take to come in, which they do in real time, so that whatever it tells before
// them is seen, and from then on for at most five seconds of the page's clock.
async function untilTold(page, count) {
  let fontsIn = false;
  const fonts = page.evaluate(() => document.fonts.ready.then(() => undefined)).then(() => (fontsIn = true));
  const told = () => page.evaluate(() => window.told.length);
  while (!fontsIn && (await told()) < count) await page.clock.runFor(16);
  await fonts;
  for (let ms = 0; ms < 5000; ms += 16) {
    if ((await told()) >= count) break;
    await page.clock.runFor(16);
  }
  return page.evaluate(() => window.told);
}

test('tells its host once, when the fonts are in and every header is named', async () => {
  const page = await openWithChannel('cars=3', false);
  const told = await untilTold(page, 1);
  assert.equal(told.length, 1);
  assert.equal(told[0].text, '{"action":"drawn"}');
  assert.equal(told[0].fonts, 'loaded');
  assert.equal(told[0].names.length, 3);
  for (const name of told[0].names) assert.notEqual(name, '');
  await page.clock.runFor(2000);
  assert.equal((await page.evaluate(() => window.told)).length, 1, 'told more than once');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('unseen, it says it rests, and tells the frame once it can be seen', async () => {
  const page = await openWithChannel('cars=1', true);
  await page.evaluate(() => document.fonts.ready);
  await page.clock.runFor(1000);
  const resting = await page.evaluate(() => window.told.map((m) => m.text));
  assert.deepEqual(resting, ['{"action":"resting"}']);
  await page.evaluate(() => window.showPage(true));
  const told = await untilTold(page, 2);
  assert.deepEqual(told.map((m) => m.text), ['{"action":"resting"}', '{"action":"drawn"}']);
  assert.notEqual(told[1].names[0], '');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
