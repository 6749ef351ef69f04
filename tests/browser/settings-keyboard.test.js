// The settings form from the keyboard: the Tab order, visible focus, Enter and Escape
// anywhere, the slider's keys, and the label that leads to the slider.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openSettings, goSettings, posted } from './settings-harness.js';

const ORDER = ['br', '24', '12', 'cancel', 'ok'];
const CANCEL = '{"action":"cancel"}';
const save = (dim, clock) => `{"action":"save","dim":${dim},"clock":"${clock}","idleStart":0}`;

let page;
useBrowser(async (browser) => {
  page = await openSettings(browser);
});

function focused() {
  return page.evaluate(() => {
    const a = document.activeElement;
    return a === document.body ? 'body' : a.id || a.value || a.tagName;
  });
}

async function values() {
  return (await posted(page)).map((m) => m.value);
}

// Fresh page, then the focus moved from the keyboard onto `target` ('body' leaves it alone).
async function focusByTab(query, target) {
  await goSettings(page, query);
  if (target === 'body') return;
  for (let i = 0; i <= ORDER.indexOf(target); i++) await page.keyboard.press('Tab');
  assert.equal(await focused(), target);
}

test('Tab walks slider, 24-hour, 12-hour, Cancel, Save, and never enters the preview', async () => {
  await goSettings(page);
  const forward = [];
  for (let i = 0; i < 12; i++) {
    await page.keyboard.press('Tab');
    forward.push(await focused());
  }
  assert.ok(!forward.includes('IFRAME'), forward.join(' '));
  const stops = forward.filter((f) => f !== 'body');
  assert.deepEqual(stops.slice(0, 10), [...ORDER, ...ORDER], forward.join(' '));

  await goSettings(page);
  for (let i = 0; i < ORDER.length; i++) await page.keyboard.press('Tab');
  const backward = [await focused()];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Shift+Tab');
    backward.push(await focused());
  }
  assert.deepEqual(backward, [...ORDER].reverse());
  assert.deepEqual(await values(), []);
});

test('a button reached from the keyboard shows a white ring: inside the switch, outside the footer buttons', async () => {
  await goSettings(page);
  const ring = () =>
    page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor} ${s.outlineOffset}`;
    });
  const want = { 24: 'solid 2px rgb(255, 255, 255) -2px', 12: 'solid 2px rgb(255, 255, 255) -2px', cancel: 'solid 2px rgb(255, 255, 255) 2px', ok: 'solid 2px rgb(255, 255, 255) 2px' };
  await page.keyboard.press('Tab');
  for (const id of ORDER.slice(1)) {
    await page.keyboard.press('Tab');
    assert.equal(await focused(), id);
    assert.equal(await ring(), want[id], id);
  }
  // A pointer click focuses without the ring.
  for (const sel of ['#clk button[value="12"]', '#cancel']) {
    await page.click(sel);
    assert.match(await ring(), /^none /, sel);
  }
});

test('Enter saves the values of the moment whatever has the focus', async () => {
  // A focused button's own activation may follow the save; the host has closed by then.
  const rows = [
    ['body', [save(30, '24')], '24'],
    ['br', [save(30, '24')], '24'],
    ['24', [save(30, '24')], '24'],
    ['12', [save(30, '24')], '12'],
    ['cancel', [save(30, '24'), CANCEL], '24'],
    ['ok', [save(30, '24'), save(30, '24')], '24'],
  ];
  for (const [target, sent, clockAfter] of rows) {
    await focusByTab('dim=30', target);
    await page.keyboard.press('Enter');
    assert.deepEqual(await values(), sent, target);
    const on = await page.evaluate(() => document.querySelector('#clk .on').value);
    assert.equal(on, clockAfter, target);
  }
});

test('Escape cancels whatever has the focus, exactly once', async () => {
  for (const target of ['body', ...ORDER]) {
    await focusByTab('dim=30&clock=12', target);
    await page.keyboard.press('Escape');
    assert.deepEqual(await values(), [CANCEL], target);
  }
});

test('Space presses the focused button the usual way', async () => {
  const rows = [
    ['cancel', [CANCEL], '24'],
    ['ok', [save(0, '24')], '24'],
    ['12', [], '12'],
    ['24', [], '24'],
  ];
  for (const [target, sent, clock] of rows) {
    await focusByTab('', target);
    await page.keyboard.press('Space');
    assert.deepEqual(await values(), sent, target);
    assert.equal(await page.evaluate(() => document.querySelector('#clk .on').value), clock, target);
  }
});

test('the slider steps by 5 from the keyboard, and the label and layer follow', async () => {
  await focusByTab('dim=12', 'br');
  const state = () =>
    page.evaluate(() => [
      document.getElementById('br').value,
      document.getElementById('brv').textContent,
      getComputedStyle(document.getElementById('pd')).opacity,
    ]);
  const steps = [
    ['ArrowLeft', ['85', '85%', '0.15']],
    ['ArrowDown', ['80', '80%', '0.2']],
    ['ArrowRight', ['85', '85%', '0.15']],
    ['Home', ['20', '20%', '0.8']],
    ['ArrowLeft', ['20', '20%', '0.8']],
    ['End', ['100', '100%', '0']],
    ['ArrowUp', ['100', '100%', '0']],
  ];
  for (const [key, want] of steps) {
    await page.keyboard.press(key);
    assert.deepEqual(await state(), want, key);
  }
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  assert.deepEqual(await values(), [save(80, '24')]);
});

test('clicking the Brightness label puts the focus on the slider and leaves its value', async () => {
  await goSettings(page, 'dim=12');
  await page.click('label[for="br"]', { position: { x: 5, y: 5 } });
  assert.equal(await focused(), 'br');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('br').value, document.getElementById('brv').textContent]), ['90', '88%']);
  await page.click('label[for="br"] small');
  assert.equal(await focused(), 'br');
  assert.deepEqual(await values(), []);
});
