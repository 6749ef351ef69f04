// The settings form in Chromium: what it shows for the address it was opened with, and
// the messages it sends to the host.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser, openSettings, goSettings, posted } from './settings-harness.js';

const SAVE_DEFAULT = '{"action":"save","dim":0,"clock":"24","idleStart":0}';
const CANCEL = '{"action":"cancel"}';

const chromium = useBrowser();

// What the controls show, read as a user would meet them.
function shown(page) {
  return page.evaluate(() => ({
    slider: document.getElementById('br').value,
    label: document.getElementById('brv').textContent,
    opacity: getComputedStyle(document.getElementById('pd')).opacity,
    on: [...document.querySelectorAll('#clk button.on')].map((b) => b.textContent),
    pressed: [...document.querySelectorAll('#clk button')].map((b) => b.getAttribute('aria-pressed')),
    frame: document.getElementById('fr').getAttribute('src'),
  }));
}

test('the form shows the options of its address, and saves them as they came', async () => {
  const rows = [
    // query, slider, label, layer opacity, clock, saved dim
    ['', '100', '100%', '0', '24', 0],
    ['dim=100', '20', '20%', '0.8', '24', 80],
    ['dim=-5', '100', '100%', '0', '24', 0],
    ['dim=abc', '100', '100%', '0', '24', 0],
    ['dim=35', '65', '65%', '0.35', '24', 35],
    ['dim=12', '90', '88%', '0.12', '24', 12],
    ['dim=%2040%20', '60', '60%', '0.4', '24', 40],
    ['clock=24', '100', '100%', '0', '24', 0],
    ['clock=12h', '100', '100%', '0', '24', 0],
    ['clock=12', '100', '100%', '0', '12', 0],
    ['dim=80&clock=12', '20', '20%', '0.8', '12', 80],
  ];
  const page = await openSettings(chromium.browser);
  for (const [query, slider, label, opacity, clock, dim] of rows) {
    await goSettings(page, query);
    const got = await shown(page);
    assert.deepEqual(
      got,
      {
        slider,
        label,
        opacity,
        on: [`${clock}-hour`],
        pressed: clock === '24' ? ['true', 'false'] : ['false', 'true'],
        frame: `tetsumado.html?cars=1&clock=${clock}`,
      },
      query,
    );
    await page.click('#ok');
    assert.deepEqual(await posted(page), [{ type: 'string', value: `{"action":"save","dim":${dim},"clock":"${clock}","idleStart":0}` }], query);
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('Save and Cancel post their messages as strings, each click one message', async () => {
  const page = await openSettings(chromium.browser);
  await page.click('#ok');
  await page.click('#ok');
  await page.click('#cancel');
  assert.deepEqual(await posted(page), [
    { type: 'string', value: SAVE_DEFAULT },
    { type: 'string', value: SAVE_DEFAULT },
    { type: 'string', value: CANCEL },
  ]);
  await page.context().close();
});

test('nothing is sent at load or while the controls change; a save carries the values of its moment', async () => {
  const page = await openSettings(chromium.browser, { query: 'dim=10' });
  const box = await page.locator('#br').boundingBox();
  // Drag the slider from its right end to its left end.
  await page.mouse.move(box.x + box.width - 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
  await page.mouse.move(box.x + 1, box.y + box.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.deepEqual(await shown(page).then(({ slider, label, opacity }) => ({ slider, label, opacity })), {
    slider: '20',
    label: '20%',
    opacity: '0.8',
  });
  await page.click('#clk button[value="12"]');
  await page.click('#clk button[value="12"]');
  await page.click('label[for="br"]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Tab');
  assert.deepEqual(await posted(page), []);
  await page.click('#ok');
  assert.deepEqual(await posted(page), [{ type: 'string', value: '{"action":"save","dim":75,"clock":"12","idleStart":0}' }]);
  await page.context().close();
});

test('a dim with a fraction shows as it is and saves as a whole percent', async () => {
  const page = await openSettings(chromium.browser, { query: 'dim=12.5' });
  const { label, opacity } = await shown(page);
  assert.deepEqual({ label, opacity }, { label: '87.5%', opacity: '0.125' });
  await page.click('#ok');
  assert.deepEqual(await posted(page), [{ type: 'string', value: '{"action":"save","dim":13,"clock":"24","idleStart":0}' }]);
  await page.context().close();
});

test('outside a host, or with a failing channel, the buttons and keys change nothing', async () => {
  for (const channel of ['none', 'throwing']) {
    const page = await openSettings(chromium.browser, { query: 'dim=20&clock=12', channel });
    const before = await shown(page);
    await page.click('#ok');
    await page.click('#cancel');
    // Keys with the focus on no button: each sends exactly one message.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Enter');
    await page.keyboard.press('Escape');
    assert.deepEqual(await shown(page), before, channel);
    assert.deepEqual(page.errors, [], channel);
    // Still usable afterwards.
    await page.click('#clk button[value="24"]');
    assert.deepEqual((await shown(page)).on, ['24-hour'], channel);
    const sent = await posted(page);
    assert.equal(sent.length, channel === 'none' ? 0 : 4, channel);
    await page.context().close();
  }
});

test('the form says what it does, in its own words', async () => {
  const page = await openSettings(chromium.browser);
  const words = await page.evaluate(() => {
    const text = (sel) => document.querySelector(sel).textContent.replace(/\s+/g, ' ').trim();
    return {
      title: document.title,
      name: text('#t .name'),
      sub: text('#t .sub'),
      rows: [...document.querySelectorAll('.row:not([hidden]) .lbl')].map((l) => [l.firstChild.textContent.trim(), l.querySelector('small').textContent]),
      clock: [...document.querySelectorAll('#clk button')].map((b) => `${b.value}:${b.textContent}`),
      lead: text('#note strong'),
      note: text('#note p'),
      iconHidden: document.querySelector('#note svg').getAttribute('aria-hidden'),
      caption: text('#cap'),
      footer: [...document.querySelectorAll('footer button')].map((b) => `${b.id}:${b.textContent}`),
    };
  });
  assert.deepEqual(words, {
    title: 'Kiriwa Line Tetsumado Saver',
    name: 'Kiriwa Line Tetsumado Saver',
    sub: '霧輪線 車内表示 設定',
    rows: [
      ['Brightness', 'Dims all screens'],
      ['Clock', 'Time in the top right'],
    ],
    clock: ['24:24-hour', '12:12-hour'],
    lead: 'Multiple monitors are handled automatically.',
    note:
      'Multiple monitors are handled automatically. Each screen becomes its own car: the front car on the left, the last car on the right, and cars from the middle in between. No two screens show the same thing at once. Wide monitors get two or three cars side by side.',
    iconHidden: 'true',
    caption: 'Preview',
    footer: ['cancel:Cancel', 'ok:Save'],
  });
  // The Linux dialog's own row, after the others.
  await goSettings(page, 'rows=linux');
  const linuxRows = await page.evaluate(() =>
    [...document.querySelectorAll('.row:not([hidden]) .lbl')].map((l) => [l.firstChild.textContent.trim(), l.querySelector('small').textContent]),
  );
  assert.deepEqual(linuxRows, [
    ['Brightness', 'Dims all screens'],
    ['Clock', 'Time in the top right'],
    ['Start after', 'Idle time before the show starts'],
  ]);
  await page.context().close();
});
