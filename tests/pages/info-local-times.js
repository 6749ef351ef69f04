// The notices' clock times in the computer's own time zone. info-notices.test.js runs this
// file once per zone, in a child process whose TZ names the zone, because a process takes
// its local time zone from TZ when it starts. Run by hand: TZ=Asia/Tokyo node tests/pages/info-local-times.js

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { makeInfo, hm, BLOCK_MS } from '../../pages/train/src/info.js';

const ZONE = process.env.TZ;
const MIN = 60000;

// Offsets from UTC (minutes, east positive) in the middle of December and of July.
const OFFSETS = {
  UTC: [0, 0],
  'Asia/Tokyo': [540, 540],
  'America/St_Johns': [-210, -150],
};

// The same instant written by the platform's time-zone database, with the zone named outright.
const inZone = new Intl.DateTimeFormat('en-GB', { timeZone: ZONE, hour: 'numeric', minute: '2-digit', hourCycle: 'h23' });
function localHm(t) {
  const parts = Object.fromEntries(inZone.formatToParts(t).map((p) => [p.type, p.value]));
  return `${Number(parts.hour)}:${parts.minute}`;
}

// The times a notice states, as "h:mm", with the kind of notice.
function statedTimes(it) {
  const times = [...it.j.matchAll(/(\d+)時(\d+)分/g)].map((m) => `${m[1]}:${m[2]}`);
  const eta = /^Suspended, resuming around (\d+:\d+)$/.exec(it.status);
  if (eta) return { kind: 'stopEta', times, status: eta[1] };
  if (it.status === 'Service resumed, delays') return { kind: 'resumed', times };
  return { kind: 'other', times };
}

test(`the process runs in ${ZONE}`, () => {
  assert.ok(ZONE in OFFSETS, `unexpected zone ${ZONE}`);
  const [dec, jul] = OFFSETS[ZONE];
  assert.equal(0 - new Date(Date.UTC(2026, 11, 15)).getTimezoneOffset(), dec);
  assert.equal(0 - new Date(Date.UTC(2026, 6, 15)).getTimezoneOffset(), jul);
});

test('hm: local hour without a leading zero, local minute in two digits', () => {
  const rows = {
    UTC: [[Date.UTC(2026, 11, 15, 0, 5), [0, '05']], [Date.UTC(2026, 11, 15, 23, 59, 59), [23, '59']], [Date.UTC(2026, 11, 15, 9, 30), [9, '30']]],
    'Asia/Tokyo': [[Date.UTC(2026, 11, 15, 15, 5), [0, '05']], [Date.UTC(2026, 11, 15, 0, 30), [9, '30']]],
    'America/St_Johns': [[Date.UTC(2026, 11, 15, 3, 35), [0, '05']], [Date.UTC(2026, 11, 15, 15, 0), [11, '30']], [Date.UTC(2026, 6, 15, 15, 0), [12, '30']]],
  }[ZONE];
  for (const [t, want] of rows) assert.deepEqual(hm(t), want, new Date(t).toISOString());
});

// Notices with times, composed at fixed blocks (expected "h:mm" per zone). In St. John's the
// offset is three and a half hours, so the epoch clock's :00 and :15 become :30 and :45 there.
const KNOWN = [
  {
    block: 27600007,
    salt: 0,
    at: { UTC: '11:15', 'Asia/Tokyo': '20:15', 'America/St_Johns': '7:45' },
    j: (h, m) => `【上越新幹線】\n架線点検の影響で、下りで運転を見合わせています。運転再開は${h}時${m}分頃を見込んでいます。`,
    rest: { line: 'Jōetsu Shinkansen', dir: 'Outbound', cause: 'Overhead wire inspection' },
    status: (h, m) => `Suspended, resuming around ${h}:${m}`,
  },
  {
    block: 27600001,
    salt: 2,
    at: { UTC: '10:05', 'Asia/Tokyo': '19:05', 'America/St_Johns': '6:35' },
    j: (h, m) =>
      `【横浜線】\n人身事故の影響で運転を見合わせていましたが、${h}時${m}分頃に運転を再開しました。現在、上下線の一部列車に遅れが出ています。`,
    rest: { line: 'Yokohama Line', dir: 'Inbound and outbound lines', cause: 'Personal injury accident' },
    status: () => 'Service resumed, delays',
  },
];

test('known notices with times read the local time', () => {
  for (const row of KNOWN) {
    const [h, m] = row.at[ZONE].split(':');
    assert.deepEqual(makeInfo(row.block, row.salt), { j: row.j(h, m), status: row.status(h, m), ...row.rest });
  }
});

test('stated times: local, on five minutes of the epoch clock, inside their windows', () => {
  const from = Math.floor(Date.UTC(2026, 6, 1) / BLOCK_MS);
  let seen = 0;
  for (let block = from; block < from + 3000; block++) {
    const t0 = block * BLOCK_MS;
    for (let salt = 0; salt < 4; salt++) {
      const it = makeInfo(block, salt);
      const { kind, times, status } = statedTimes(it);
      if (kind === 'other') {
        assert.deepEqual(times, [], it.j);
        continue;
      }
      seen++;
      assert.equal(times.length, 1, it.j);
      const [time] = times;
      assert.match(time, /^([1-9]|1\d|2[0-3]|0):[0-5]\d$/, it.j);
      assert.equal(Number(time.split(':')[1]) % 5, 0, it.j);
      if (kind === 'stopEta') assert.equal(status, time);
      // The instants on the epoch clock's five minutes that the notice could mean.
      const [lo, hi] = kind === 'stopEta' ? [t0 + 20 * MIN, t0 + 65 * MIN] : [t0 - 40 * MIN + 1, t0 - 5 * MIN + 1];
      const candidates = [];
      for (let t = Math.ceil(lo / (5 * MIN)) * 5 * MIN; t < hi; t += 5 * MIN) candidates.push(localHm(t));
      assert.ok(candidates.includes(time), `${kind} at block ${block}: ${time} not among ${candidates}`);
    }
  }
  assert.ok(seen > 500, `only ${seen} notices with times`);
});

test('a restart past local midnight shows hour 0', () => {
  const from = Math.floor(Date.UTC(2026, 11, 1) / BLOCK_MS);
  const found = { stopEta: null, resumed: null };
  for (let block = from; block < from + 40 * 1350 && !(found.stopEta && found.resumed); block++) {
    for (let salt = 0; salt < 4; salt++) {
      const it = makeInfo(block, salt);
      const { kind, times } = statedTimes(it);
      if (kind !== 'other' && times[0].startsWith('0:') && !found[kind]) found[kind] = it;
    }
  }
  assert.match(found.stopEta.j, /運転再開は0時[0-5][05]分頃を見込んでいます。$/);
  assert.match(found.stopEta.status, /^Suspended, resuming around 0:[0-5][05]$/);
  assert.match(found.resumed.j, /が、0時[0-5][05]分頃に運転を再開しました。/);
});
