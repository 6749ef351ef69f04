import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readState, previewAddress, saveMessage, cancelMessage } from '../../pages/settings/src/form.js';

test('dim: the whole text must be a number, clamped to 0..80 and never rounded', () => {
  const rows = [
    ['', 0],
    ['dim=', 0],
    ['dim=%20', 0],
    ['dim=35', 35],
    ['dim=%2035%20', 35],
    ['dim=+35', 35],
    ['dim=12', 12],
    ['dim=12.5', 12.5],
    ['dim=1e1', 10],
    ['dim=100', 80],
    ['dim=Infinity', 80],
    ['dim=-5', 0],
    ['dim=-0', 0],
    ['dim=abc', 0],
    ['dim=3x', 0],
    ['dim=1%202', 0],
    ['dim=40&dim=10', 40],
  ];
  for (const [query, want] of rows) assert.equal(readState(query).dim, want, query);
  assert.ok(Object.is(readState('dim=-0').dim, 0), 'no negative zero reaches the label');
});

test('clock: only exactly "12" gives the 12-hour clock', () => {
  const rows = [
    ['', '24'],
    ['clock=', '24'],
    ['clock=24', '24'],
    ['clock=12h', '24'],
    ['clock=%2012', '24'],
    ['clock=012', '24'],
    ['clock=12', '12'],
    ['dim=30&clock=12', '12'],
  ];
  for (const [query, want] of rows) assert.equal(readState(query).clock, want, query);
});

test('the preview is the train page beside this one, one car, no dimming of its own', () => {
  assert.equal(previewAddress('24'), 'tetsumado.html?cars=1&clock=24');
  assert.equal(previewAddress('12'), 'tetsumado.html?cars=1&clock=12');
});

test('messages are compact JSON with their keys in order', () => {
  assert.equal(saveMessage({ dim: 0, clock: '24', idle: 0 }), '{"action":"save","dim":0,"clock":"24","idleStart":0}');
  assert.equal(saveMessage({ dim: 35, clock: '12', idle: 15 }), '{"action":"save","dim":35,"clock":"12","idleStart":15}');
  assert.equal(cancelMessage(), '{"action":"cancel"}');
});

test('a dim that came in with a fraction is saved as a whole percent the host accepts', () => {
  for (const [dim, want] of [[12.5, 13], [12.4, 12], [79.6, 80]]) {
    assert.equal(JSON.parse(saveMessage({ dim, clock: '24' })).dim, want, String(dim));
  }
});
