import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { SETTINGS, readNumber } from '../../pages/shared/settings.js';
import { readOptions } from '../../pages/train/src/options.js';
import { readState } from '../../pages/settings/src/form.js';

// The same table the host's test reads (tests/host/settings_test.cpp).
const { cases } = JSON.parse(readFileSync(new URL('../host/setting_texts.json', import.meta.url), 'utf8'));

test('the train page and the form read every awkward setting text alike', () => {
  for (const { values, want } of cases) {
    const query = new URLSearchParams(values).toString();
    const train = readOptions(query);
    const form = readState(query);
    for (const row of SETTINGS) {
      const expected = row.name in want ? want[row.name] : row.default;
      assert.ok(Object.is(train.settings[row.name], expected), `train page ${row.name}, ${query}`);
      assert.ok(Object.is(form[row.name], expected), `form ${row.name}, ${query}`);
    }
    assert.ok(Object.is(train.DIM, train.settings.dim), query);
    assert.equal(train.CLOCK12, train.settings.clock === '12', query);
  }
});

test('the number of a setting is its whole text read as a number, decimals and sign kept', () => {
  for (const [text, want] of [['12.5', 12.5], ['12.5.1', null], ['7', 7], ['-5', -5], ['abc', null], ['.5', 0.5], ['', null]]) {
    assert.ok(Object.is(readNumber(text), want), `readNumber(${JSON.stringify(text)})`);
  }
});

test('the XScreenSaver options offer a setting as the table describes it', () => {
  const xml = readFileSync(new URL('../../resources/linux/tetsumado.xml', import.meta.url), 'utf8');
  for (const row of SETTINGS) {
    if (!xml.includes(`--${row.flag} `)) continue;
    if (row.type === 'number') {
      const number = new RegExp(`<number id="${row.name}"[^>]*>`).exec(xml)?.[0] ?? '';
      assert.match(number, new RegExp(`arg="--${row.flag} %"`), row.name);
      for (const [attribute, value] of [['low', row.min], ['high', row.max], ['default', row.default]]) {
        assert.match(number, new RegExp(`\\s${attribute}="${value}"`), `${row.name} ${attribute}`);
      }
    } else {
      for (const choice of row.choices) assert.ok(xml.includes(`arg-set="--${row.flag} ${choice}"`), `${row.name} ${choice}`);
    }
  }
});
