import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import {
  INFO_LINES,
  INFO_CAUSES,
  makeInfo,
  infoFor,
  infoHTML,
  infoBlock,
  infoPage,
  NORMAL_SERVICE,
} from '../../pages/train/src/info.js';

// Present-day blocks: 64 s each since 1970, about 27.6 million in December 2026.
const TODAY = Math.floor(Date.UTC(2026, 11, 15) / 64000);

const KINDS = [
  ['delay', (s) => s === 'Delays'],
  ['stop', (s) => s === 'Service suspended'],
  ['stopEta', (s) => /^Suspended, resuming around \d+:\d\d$/.test(s)],
  ['resumed', (s) => s === 'Service resumed, delays'],
  ['late', (s) => /^Delays of up to (5|10|15|20) min$/.test(s)],
  ['normal', (s) => s === 'Operating normally'],
];
const kindOf = (it) => KINDS.find(([, is]) => is(it.status))?.[0];
const lineOf = (it) => INFO_LINES.find((l) => l.e === it.line);
const causeOf = (it) => INFO_CAUSES.find((c) => c.e === it.cause);

function* candidates(from, count) {
  for (let block = from; block < from + count; block++) for (let salt = 0; salt < 4; salt++) yield [block, salt, makeInfo(block, salt)];
}

test('the tables', () => {
  assert.equal(INFO_LINES.length, 21);
  assert.equal(INFO_CAUSES.length, 23);
  assert.deepEqual(INFO_LINES[0], { j: '霧輪線', e: 'Kiriwa Line', kind: 'loop' });
  assert.deepEqual(
    INFO_LINES.filter((l) => l.kind === 'shin').map((l) => l.e),
    ['Tōhoku Shinkansen', 'Jōetsu Shinkansen', 'Hokuriku Shinkansen'],
  );
  assert.deepEqual(INFO_LINES.slice(-3).map((l) => l.kind), ['shin', 'shin', 'shin']);
  const serious = INFO_CAUSES.map((c, i) => (c.sev === 2 ? i + 1 : 0)).filter(Boolean);
  assert.deepEqual(serious, [2, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20]);
});

// One candidate of each kind and each line kind's direction wording (kinds with clock
// times are checked per time zone in info-local-times.js).
const KNOWN = [
  [27600000, 0, NORMAL_SERVICE],
  [27600000, 2, ['【青梅線】\n他線の遅れの影響で、下りの一部列車に遅れが出ています。', 'Ōme Line', 'Outbound', 'Delays', 'Delays on another line']],
  [27600000, 3, ['【東海道線】\n大雪の影響で、上下線の一部列車に遅れが出ています。', 'Tōkaidō Line', 'Inbound and outbound lines', 'Delays', 'Heavy snow']],
  [27600001, 3, ['【高崎線】\nお客さま救護の影響で、上りの一部列車に遅れが出ています。', 'Takasaki Line', 'Inbound', 'Delays', 'Passenger assistance']],
  [
    27600002,
    0,
    [
      '【霧輪線】\n他線の遅れの影響で、内回り・外回りの一部列車に最大20分程度の遅れが出ています。',
      'Kiriwa Line',
      'Inner and outer loops',
      'Delays of up to 20 min',
      'Delays on another line',
    ],
  ],
  [27600010, 0, ['【霧輪線】\n大雨の影響で、内回りで運転を見合わせています。', 'Kiriwa Line', 'Inner loop', 'Service suspended', 'Heavy rain']],
  [27600034, 0, ['【霧輪線】\n落雷の影響で、外回りの一部列車に遅れが出ています。', 'Kiriwa Line', 'Outer loop', 'Delays', 'Lightning strike']],
  [27600004, 1, ['【東北新幹線】\n架線点検の影響で、上りの一部列車に遅れが出ています。', 'Tōhoku Shinkansen', 'Inbound (to Tōkyō)', 'Delays', 'Overhead wire inspection']],
  [27600004, 3, ['【上越新幹線】\n動物との衝突の影響で、上下線の一部列車に遅れが出ています。', 'Jōetsu Shinkansen', 'Inbound and outbound', 'Delays', 'Collision with an animal']],
  [27600005, 1, ['【宇都宮線】\n地震の影響で、上りで運転を見合わせています。', 'Utsunomiya Line', 'Inbound', 'Service suspended', 'Earthquake']],
];

test('known candidates, word for word', () => {
  for (const [block, salt, want] of KNOWN) {
    const [j, line, dir, status, cause] = Array.isArray(want) ? want : [want.j, want.line, want.dir, want.status, want.cause];
    assert.deepEqual(makeInfo(block, salt), { j, line, dir, status, cause }, `block ${block} salt ${salt}`);
  }
});

test('the same block and salt always compose the same notice', () => {
  for (const [block, salt, it] of candidates(TODAY, 50)) assert.deepEqual(makeInfo(block, salt), it);
});

// The published Mulberry32, worked in exact integers from the seed's low 32 bits.
function reference(seed) {
  const M = 0xffffffffn;
  let s = BigInt(seed) & M;
  const mul = (a, b) => (a * b) & M;
  return () => {
    s = (s + 0x6d2b79f5n) & M;
    let t = mul(s ^ (s >> 15n), s | 1n);
    t = t ^ ((t + mul(t ^ (t >> 7n), t | 61n)) & M);
    return Number(t ^ (t >> 14n)) / 2 ** 32;
  };
}

test('present-day seeds run far above 2^32 and only their low 32 bits count', () => {
  const pick = (list, d) => list[Math.floor(d * list.length)];
  let composed = 0;
  for (const [block, salt, it] of candidates(TODAY, 200)) {
    const seed = block * 7919 + 13 + salt * 104729;
    assert.ok(seed > 2 ** 32 && Number.isSafeInteger(seed));
    const draw = reference(seed);
    if (draw() < 0.2) {
      assert.deepEqual(it, NORMAL_SERVICE);
      continue;
    }
    composed++;
    const line = pick(INFO_LINES, draw());
    const cause = pick(INFO_CAUSES, draw());
    assert.equal(it.line, line.e);
    assert.equal(it.cause, cause.e);
    const both = draw() < 0.55;
    assert.equal(it.j.includes('上下線') || it.j.includes('内回り・外回り'), both, it.j);
    if (!both) {
      const second = draw() >= 0.5;
      assert.equal(/下り|外回り/.test(it.j), second, it.j);
    }
    const kinds = cause.sev === 2 ? ['delay', 'delay', 'stop', 'stopEta', 'resumed'] : ['delay', 'delay', 'delay', 'resumed', 'late'];
    const kind = pick(kinds, draw());
    assert.equal(kindOf(it), kind, it.status);
    if (kind === 'late') assert.equal(it.status, `Delays of up to ${5 + 5 * Math.floor(draw() * 4)} min`);
  }
  assert.ok(composed > 500);
});

test('seriousness decides the kinds; directions follow the line kind', () => {
  const seen = new Set();
  const allowed = {
    loop: ['Inner and outer loops', 'Inner loop', 'Outer loop'],
    shin: ['Inbound and outbound', 'Inbound (to Tōkyō)', 'Outbound'],
    '': ['Inbound and outbound lines', 'Inbound', 'Outbound'],
  };
  for (const [, , it] of candidates(TODAY, 5000)) {
    const kind = kindOf(it);
    assert.ok(kind, it.status);
    if (kind === 'normal') {
      assert.deepEqual(it, NORMAL_SERVICE);
      assert.ok(!it.j.includes('【') && !it.j.includes('\n'));
      continue;
    }
    const line = lineOf(it);
    const cause = causeOf(it);
    seen.add(`${cause.sev} ${kind}`);
    seen.add(`${line.kind} ${it.dir}`);
    if (cause.sev === 1) assert.ok(!['stop', 'stopEta'].includes(kind), it.j);
    if (cause.sev === 2) assert.notEqual(kind, 'late', it.j);
    assert.ok(allowed[line.kind].includes(it.dir), `${line.e}: ${it.dir}`);
    if (line.kind === 'loop') assert.doesNotMatch(it.j, /上り|下り|上下線/);
    else assert.doesNotMatch(it.j, /内回り|外回り/);
    // The bracketed line name, one forced break, then the cause.
    assert.ok(it.j.startsWith(`【${line.j}】\n${cause.j}の影響で`), it.j);
    assert.equal(it.j.split('\n').length, 2);
  }
  // Every pairing the tables allow turned up.
  for (const kind of ['delay', 'resumed', 'late']) assert.ok(seen.has(`1 ${kind}`), kind);
  for (const kind of ['delay', 'stop', 'stopEta', 'resumed']) assert.ok(seen.has(`2 ${kind}`), kind);
  for (const [lk, dirs] of Object.entries(allowed)) for (const d of dirs) assert.ok(seen.has(`${lk} ${d}`), `${lk} ${d}`);
});

// A block all four of whose candidates repeat texts of the previous block's candidates.
function allRepeated(block) {
  const before = new Set([0, 1, 2, 3].map((s) => makeInfo(block - 1, s).j));
  return [0, 1, 2, 3].every((s) => before.has(makeInfo(block, s).j));
}

test('consecutive notices differ, except where every candidate repeats', () => {
  let previous = infoFor(TODAY - 1);
  const repeated = [];
  let normal = 0;
  const COUNT = 20000;
  for (let block = TODAY; block < TODAY + COUNT; block++) {
    const it = infoFor(block);
    if (allRepeated(block)) {
      repeated.push(block);
      assert.deepEqual(it, makeInfo(block, 0));
    } else {
      assert.notEqual(it.j, previous.j, `block ${block}`);
      // The first candidate with a fresh text.
      const before = [0, 1, 2, 3].map((s) => makeInfo(block - 1, s).j);
      const first = [0, 1, 2, 3].map((s) => makeInfo(block, s)).find((c) => !before.includes(c.j));
      assert.deepEqual(it, first);
    }
    if (it.j === NORMAL_SERVICE.j) normal++;
    previous = it;
  }
  assert.ok(repeated.length > 0, 'no all-repeated block found');
  assert.ok(normal < COUNT / 5, `${normal} normal-service blocks in ${COUNT}`);
});

test('the first all-repeated block after today shows candidate 0, the normal-service notice again', () => {
  let block = TODAY;
  while (!allRepeated(block)) block++;
  assert.deepEqual(infoFor(block), makeInfo(block, 0));
  assert.deepEqual(infoFor(block), NORMAL_SERVICE);
  for (let s = 0; s < 4; s++) assert.equal(makeInfo(block, s).j, NORMAL_SERVICE.j);
});

test('blocks of 64 s and pages of 4 s counted from the epoch', () => {
  const rows = [
    [0, 0, 0],
    [3999, 0, 0],
    [4000, 0, 1],
    [7999, 0, 1],
    [8000, 0, 0],
    [63999, 0, 1],
    [64000, 1, 0],
    [TODAY * 64000 + 4000, TODAY, 1],
  ];
  for (const [now, block, page] of rows) assert.deepEqual([infoBlock(now), infoPage(now)], [block, page], `${now}`);
});

const NOTICE = {
  j: '【霧輪線】\n大雨の影響で、内回りで運転を見合わせています。',
  line: 'Kiriwa Line',
  dir: 'Inner loop',
  status: 'Service suspended',
  cause: 'Heavy rain',
};
const TITLE = '<div class="sub"><span class="jp">運行情報</span><span>Train Information</span></div>';

test('infoHTML: the Japanese page breaks after the bracketed line name', () => {
  assert.equal(
    infoHTML(NOTICE, 0),
    `${TITLE}<div class="ij jp">【霧輪線】<br>大雨の影響で、内回りで運転を見合わせています。</div><div class="ipg">1/2</div>`,
  );
  assert.equal(infoHTML(NORMAL_SERVICE, 0), `${TITLE}<div class="ij jp">${NORMAL_SERVICE.j}</div><div class="ipg">1/2</div>`);
});

test('infoHTML: times and minute counts are kept on one line', () => {
  const late = { ...NOTICE, j: '【霧輪線】\n他線の遅れの影響で、内回りの一部列車に最大15分程度の遅れが出ています。', status: 'Delays of up to 15 min' };
  assert.match(infoHTML(late, 0), /最大<span class="nw">15分<\/span>程度/);
  const eta = { ...NOTICE, j: '【霧輪線】\n大雨の影響で、内回りで運転を見合わせています。運転再開は0時05分頃を見込んでいます。' };
  assert.match(infoHTML(eta, 0), /運転再開は<span class="nw">0時05分<\/span>頃/);
  assert.doesNotMatch(infoHTML(eta, 1), /nw/);
});

test('infoHTML: the English table leaves empty rows out', () => {
  const rows = (html) => [...html.matchAll(/<tr><th>(.*?)<\/th><td>(.*?)<\/td><\/tr>/g)].map((m) => [m[1], m[2]]);
  const page = infoHTML(NOTICE, 1);
  assert.ok(page.startsWith(`${TITLE}<table class="it">`));
  assert.ok(page.endsWith('</table><div class="ipg">2/2</div>'));
  assert.deepEqual(rows(page), [
    ['Line', 'Kiriwa Line'],
    ['Direction', 'Inner loop'],
    ['Status', 'Service suspended'],
    ['Cause', 'Heavy rain'],
  ]);
  assert.deepEqual(rows(infoHTML(NORMAL_SERVICE, 1)), [
    ['Line', 'JR lines (Tokyo area)'],
    ['Status', 'Operating normally'],
  ]);
});

// The clock times follow the process's time zone, which it reads from TZ at start, so each
// zone runs in a child process of its own. St. John's is three and a half hours off UTC.
for (const zone of ['UTC', 'Asia/Tokyo', 'America/St_Johns']) {
  test(`clock times in ${zone}`, () => {
    const env = { ...process.env, TZ: zone };
    // The child reports on its own, not to this runner.
    delete env.NODE_TEST_CONTEXT;
    const child = fileURLToPath(new URL('./info-local-times.js', import.meta.url));
    const run = spawnSync(process.execPath, [child], { env, encoding: 'utf8', timeout: 60000 });
    assert.equal(run.status, 0, `${run.stdout}\n${run.stderr}`);
    assert.match(run.stdout, /^# fail 0$/m);
  });
}
