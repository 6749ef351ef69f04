// Train information notices: made-up service notices about the lines of the Tokyo area,
// composed by the seeded generator from the wall clock, so every panel, monitor and copy of
// the page shows the same notice at the same moment. A new notice every 64 s, two pages of
// 4 s each: the Japanese text, then an English table.

import { rng } from './rng.js';
import { pad } from './draw.js';

export const BLOCK_MS = 64000;
const PAGE_MS = 4000;

// Rows are picked by index, so the order of both tables is part of what a notice says.
// In every row of these tables j is the Japanese text and e the English one.
// The kind chooses the direction words: 'loop' for our own line, 'shin' for the high-speed lines.
export const INFO_LINES = [
  { j: '霧輪線', e: 'Kiriwa Line', kind: 'loop' },
  { j: '京浜東北線', e: 'Keihin-Tōhoku Line', kind: '' },
  { j: '中央線快速電車', e: 'Chūō Line (Rapid)', kind: '' },
  { j: '中央・総武線各駅停車', e: 'Chūō-Sōbu Line (Local)', kind: '' },
  { j: '埼京線', e: 'Saikyō Line', kind: '' },
  { j: '湘南新宿ライン', e: 'Shōnan-Shinjuku Line', kind: '' },
  { j: '上野東京ライン', e: 'Ueno-Tokyo Line', kind: '' },
  { j: '東海道線', e: 'Tōkaidō Line', kind: '' },
  { j: '横須賀線', e: 'Yokosuka Line', kind: '' },
  { j: '総武快速線', e: 'Sōbu Line (Rapid)', kind: '' },
  { j: '京葉線', e: 'Keiyō Line', kind: '' },
  { j: '常磐線', e: 'Jōban Line', kind: '' },
  { j: '宇都宮線', e: 'Utsunomiya Line', kind: '' },
  { j: '高崎線', e: 'Takasaki Line', kind: '' },
  { j: '武蔵野線', e: 'Musashino Line', kind: '' },
  { j: '南武線', e: 'Nambu Line', kind: '' },
  { j: '横浜線', e: 'Yokohama Line', kind: '' },
  { j: '青梅線', e: 'Ōme Line', kind: '' },
  { j: '東北新幹線', e: 'Tōhoku Shinkansen', kind: 'shin' },
  { j: '上越新幹線', e: 'Jōetsu Shinkansen', kind: 'shin' },
  { j: '北陸新幹線', e: 'Hokuriku Shinkansen', kind: 'shin' },
];

// sev, the cause's seriousness: 1 usually means delays only; 2 can stop the line.
export const INFO_CAUSES = [
  { j: '信号確認', e: 'Signal check', sev: 1 },
  { j: '信号故障', e: 'Signal failure', sev: 2 },
  { j: '車両点検', e: 'Vehicle inspection', sev: 1 },
  { j: '線路点検', e: 'Track inspection', sev: 1 },
  { j: 'ドア点検', e: 'Door inspection', sev: 1 },
  { j: '踏切確認', e: 'Level crossing check', sev: 1 },
  { j: '安全確認', e: 'Safety check', sev: 1 },
  { j: 'お客さま救護', e: 'Passenger assistance', sev: 1 },
  { j: '急病人救護', e: 'Assisting a sick passenger', sev: 1 },
  { j: '線路内人立入', e: 'Person on the tracks', sev: 2 },
  { j: '人身事故', e: 'Personal injury accident', sev: 2 },
  { j: '架線点検', e: 'Overhead wire inspection', sev: 2 },
  { j: '停電', e: 'Power outage', sev: 2 },
  { j: '強風', e: 'Strong winds', sev: 2 },
  { j: '大雨', e: 'Heavy rain', sev: 2 },
  { j: '大雪', e: 'Heavy snow', sev: 2 },
  { j: '濃霧', e: 'Dense fog', sev: 1 },
  { j: '落雷', e: 'Lightning strike', sev: 2 },
  { j: '倒木', e: 'Fallen tree', sev: 2 },
  { j: '地震', e: 'Earthquake', sev: 2 },
  { j: '混雑', e: 'Congestion', sev: 1 },
  { j: '他線の遅れ', e: 'Delays on another line', sev: 1 },
  { j: '動物との衝突', e: 'Collision with an animal', sev: 1 },
];

// Per line kind: both directions, then the two single directions.
const INFO_DIRS = {
  loop: [
    { j: '内回り・外回り', e: 'Inner and outer loops' },
    { j: '内回り', e: 'Inner loop' },
    { j: '外回り', e: 'Outer loop' },
  ],
  shin: [
    { j: '上下線', e: 'Inbound and outbound' },
    { j: '上り', e: 'Inbound (to Tōkyō)' },
    { j: '下り', e: 'Outbound' },
  ],
  '': [
    { j: '上下線', e: 'Inbound and outbound lines' },
    { j: '上り', e: 'Inbound' },
    { j: '下り', e: 'Outbound' },
  ],
};

// Notice kinds by the cause's seriousness; repeated entries weigh the draw.
const INFO_KINDS = {
  1: ['delay', 'delay', 'delay', 'resumed', 'late'],
  2: ['delay', 'delay', 'stop', 'stopEta', 'resumed'],
};

export const NORMAL_SERVICE = Object.freeze({
  j: '現在、首都圏のJR線は平常どおり運転しています。',
  line: 'JR lines (Tokyo area)',
  dir: '',
  status: 'Operating normally',
  cause: '',
});

const MINUTE = 60000;
const FIVE_MINUTES = 5 * MINUTE;

function pick(list, draw) {
  return list[Math.floor(draw * list.length)];
}

// Local hour without a leading zero and local minute as two digits. Always the 24-hour
// form: the header's 12-hour option is about the clock, not about the notices.
export function hm(t) {
  const d = new Date(t);
  return [d.getHours(), pad(d.getMinutes())];
}

// Candidate number `salt` (0 to 3) of a block. The draws are taken in a fixed order, so
// every copy of the page composes the same notice from the same block.
export function makeInfo(block, salt) {
  const draw = rng(block * 7919 + 13 + salt * 104729);
  if (draw() < 0.2) return { ...NORMAL_SERVICE };

  const line = pick(INFO_LINES, draw());
  const cause = pick(INFO_CAUSES, draw());
  const dirs = INFO_DIRS[line.kind];
  const dir = draw() < 0.55 ? dirs[0] : pick(dirs.slice(1), draw());
  const kind = pick(INFO_KINDS[cause.sev], draw());

  const t0 = block * BLOCK_MS;
  const head = `【${line.j}】\n${cause.j}`;
  const record = (j, status) => ({ j, line: line.e, dir: dir.e, status, cause: cause.e });

  if (kind === 'delay') return record(`${head}の影響で、${dir.j}の一部列車に遅れが出ています。`, 'Delays');
  if (kind === 'stop') return record(`${head}の影響で、${dir.j}で運転を見合わせています。`, 'Service suspended');
  if (kind === 'stopEta') {
    // Expected restart 20 to 60 minutes after the block began, rounded up to the epoch clock's five minutes.
    const k = Math.floor(draw() * 9);
    const [h, m] = hm(Math.ceil((t0 + (20 + 5 * k) * MINUTE) / FIVE_MINUTES) * FIVE_MINUTES);
    return record(
      `${head}の影響で、${dir.j}で運転を見合わせています。運転再開は${h}時${m}分頃を見込んでいます。`,
      `Suspended, resuming around ${h}:${m}`,
    );
  }
  if (kind === 'resumed') {
    // Restarted 5 to 35 minutes before the block began, rounded down to the epoch clock's five minutes.
    const k = Math.floor(draw() * 7);
    const [h, m] = hm(Math.floor((t0 - (5 + 5 * k) * MINUTE) / FIVE_MINUTES) * FIVE_MINUTES);
    return record(
      `${head}の影響で運転を見合わせていましたが、${h}時${m}分頃に運転を再開しました。現在、${dir.j}の一部列車に遅れが出ています。`,
      'Service resumed, delays',
    );
  }
  const n = 5 + 5 * Math.floor(draw() * 4);
  return record(`${head}の影響で、${dir.j}の一部列車に最大${n}分程度の遅れが出ています。`, `Delays of up to ${n} min`);
}

// The notice shown during a block: the first candidate whose text none of the previous
// block's candidates had, so whatever was shown before is never shown twice running;
// candidate 0 when all four repeat.
export function infoFor(block) {
  const before = new Set([0, 1, 2, 3].map((s) => makeInfo(block - 1, s).j));
  for (let s = 0; s < 4; s++) {
    const it = makeInfo(block, s);
    if (!before.has(it.j)) return it;
  }
  return makeInfo(block, 0);
}

export function infoBlock(now) {
  return Math.floor(now / BLOCK_MS);
}

export function infoPage(now) {
  return Math.floor(now / PAGE_MS) % 2;
}

// The English page's table: each row's heading and the notice field it shows.
const ROWS = [
  ['Line', 'line'],
  ['Direction', 'dir'],
  ['Status', 'status'],
  ['Cause', 'cause'],
];

// A time or a number of minutes is never split over two lines ("13時15" / "分頃").
function japanesePage(it) {
  const text = it.j.replace('\n', '<br>').replace(/\d+時\d+分|\d+分/g, (t) => `<span class="nw">${t}</span>`);
  return `<div class="ij jp">${text}</div>`;
}

function englishPage(it) {
  const rows = ROWS.filter(([, field]) => it[field] !== '').map(([head, field]) => `<tr><th>${head}</th><td>${it[field]}</td></tr>`);
  return `<table class="it">${rows.join('')}</table>`;
}

// The whole body for a notice and a notice page (0 Japanese, 1 English).
export function infoHTML(it, page) {
  return (
    '<div class="sub"><span class="jp">運行情報</span><span>Train Information</span></div>' +
    (page === 1 ? englishPage(it) : japanesePage(it)) +
    `<div class="ipg">${page === 1 ? 2 : 1}/2</div>`
  );
}

// The train information screen as a body screen (screens.js says what each field is): a
// notice per block, its page by the wall clock.
export const INFO_SCREEN = Object.freeze({
  type: 'info',
  shows: 'train information',
  html: (st, now) => infoHTML(infoFor(infoBlock(now)), infoPage(now)),
  key: (st, now) => [infoBlock(now), infoPage(now)],
});
