// The rotation hands every screen's markup function the arguments it is specified with.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S } from '../../pages/train/src/data.js';
import { getState, LOOPS } from '../../pages/train/src/clock.js';
import { bodyHTML } from '../../pages/train/src/body.js';
import { TYPES } from '../../pages/train/src/screens.js';
import { arcHTML } from '../../pages/train/src/arc.js';
import { loopHTML } from '../../pages/train/src/loop.js';
import { platHTML } from '../../pages/train/src/platform.js';
import { xferHTML } from '../../pages/train/src/xfer.js';
import { infoHTML, infoFor } from '../../pages/train/src/info.js';

// The door drawing numbers its clipping region afresh on every call.
const sameDoors = (html) => html.replace(/dc\d+/g, 'dc');

function legTo(to) {
  return LOOPS[0].legs.find((l) => l.to === to);
}

test('each screen type gets its markup from its own screen with the arguments it is specified with', () => {
  const shinjuku = S.findIndex((s) => s.e === 'Shinjuku');
  const leg = legTo(shinjuku);
  // Running in to Shinjuku (JY17, doors on this side), and standing at Tokyo (JY01, opposite side).
  const cases = [
    { now: leg.start + 30000, target: shinjuku, other: false },
    { now: legTo(0).start + legTo(0).travel + 5000, target: 0, other: true },
  ];
  for (const { now, target, other } of cases) {
    const st = getState(now);
    const want = {
      arc: arcHTML(st, false),
      arcE: arcHTML(st, true),
      loop: loopHTML(st, false),
      loopE: loopHTML(st, true),
      plat: platHTML(st, 7, target, other),
      xfer: xferHTML(S[target]),
      info: infoHTML(infoFor(Math.floor(now / 64000)), Math.floor(now / 4000) % 2),
    };
    assert.deepEqual(Object.keys(want), TYPES, 'every screen of the registry');
    for (const [type, html] of Object.entries(want)) {
      assert.equal(sameDoors(bodyHTML(type, st, now, 7)), sameDoors(html), `${type} at ${now}`);
      assert.ok(html.length > 0, type);
    }
    assert.notEqual(want.arc, want.arcE);
    assert.notEqual(want.loop, want.loopE);
  }
});
