// The Kiriwa Line's fixed data: stations, transfer lines, codes, hubs and exits.
// Everything here is built once at load and never changed.

export const LINE_COLOR = '#7cc242';
// Cars in every train (the host's CARS in host/core/cars.h; a test holds the two equal).
export const CARS = 11;
export const TRAIN_RED = '#a8121a';
// The dark ink of the minute counts on the maps.
export const MAP_INK = '#1b1e24';
// The arc map's band: the line ahead in grey, the stretch up to the train in green, each over a
// darker underside.
export const ARC_AHEAD = '#8b929e';
export const ARC_AHEAD_SIDE = '#5f656f';
export const ARC_GREEN = '#45a72b';
export const ARC_GREEN_SIDE = '#2c7417';

// Rows as stored: code, kanji, kana, romaji, transfer keys, seconds to the next station.
export const RAW = [
  ['JY1', '東京', 'とうきょう', 'Tōkyō', ['JC', 'JK', 'SK', 'M'], 95],
  ['JY2', '神田', 'かんだ', 'Kanda', ['JC', 'JK', 'G'], 90],
  ['JY3', '秋葉原', 'あきはばら', 'Akihabara', ['JK', 'JB', 'H', 'TX'], 75],
  ['JY4', '御徒町', 'おかちまち', 'Okachimachi', ['JK', 'G', 'H', 'E'], 75],
  ['JY5', '上野', 'うえの', 'Ueno', ['JK', 'SK', 'G', 'H', 'KS'], 90],
  ['JY6', '鶯谷', 'うぐいすだに', 'Uguisudani', ['JK'], 90],
  ['JY7', '日暮里', 'にっぽり', 'Nippori', ['JK', 'KS', 'NT'], 55],
  ['JY8', '西日暮里', 'にしにっぽり', 'Nishi-Nippori', ['JK', 'C', 'NT'], 75],
  ['JY9', '田端', 'たばた', 'Tabata', ['JK'], 105],
  ['JY10', '駒込', 'こまごめ', 'Komagome', ['N'], 70],
  ['JY11', '巣鴨', 'すがも', 'Sugamo', ['I'], 85],
  ['JY12', '大塚', 'おおつか', 'Ōtsuka', ['SA'], 115],
  ['JY13', '池袋', 'いけぶくろ', 'Ikebukuro', ['JS', 'JA', 'TJ', 'SI', 'M', 'Y', 'F'], 90],
  ['JY14', '目白', 'めじろ', 'Mejiro', [], 80],
  ['JY15', '高田馬場', 'たかだのばば', 'Takadanobaba', ['T', 'SS'], 95],
  ['JY16', '新大久保', 'しんおおくぼ', 'Shin-Ōkubo', [], 95],
  ['JY17', '新宿', 'しんじゅく', 'Shinjuku', ['JS', 'JA', 'JC', 'JB', 'M', 'S', 'E', 'KO', 'OH'], 75],
  ['JY18', '代々木', 'よよぎ', 'Yoyogi', ['JB', 'E'], 100],
  ['JY19', '原宿', 'はらじゅく', 'Harajuku', ['C', 'F'], 95],
  ['JY20', '渋谷', 'しぶや', 'Shibuya', ['JS', 'JA', 'G', 'Z', 'F', 'TY', 'DT', 'IN'], 110],
  ['JY21', '恵比寿', 'えびす', 'Ebisu', ['JS', 'JA', 'H'], 110],
  ['JY22', '目黒', 'めぐろ', 'Meguro', ['N', 'I', 'MG'], 95],
  ['JY23', '五反田', 'ごたんだ', 'Gotanda', ['A', 'IK'], 85],
  ['JY24', '大崎', 'おおさき', 'Ōsaki', ['JS', 'JA', 'R'], 135],
  ['JY25', '品川', 'しながわ', 'Shinagawa', ['JK', 'JT', 'SK', 'KK'], 85],
  ['JY26', '高輪ゲートウェイ', 'たかなわゲートウェイ', 'Takanawa Gateway', ['JK'], 90],
  ['JY27', '田町', 'たまち', 'Tamachi', ['JK', 'A', 'I'], 100],
  ['JY28', '浜松町', 'はままつちょう', 'Hamamatsuchō', ['JK', 'MO', 'A', 'E'], 90],
  ['JY29', '新橋', 'しんばし', 'Shimbashi', ['JK', 'JT', 'G', 'A', 'U'], 85],
  ['JY30', '有楽町', 'ゆうらくちょう', 'Yūrakuchō', ['JK', 'Y', 'H', 'C'], 75],
];

// The stations in inner-loop order, JY01 first, so a station's index is its number less one.
export const S = RAW.map(([code, k, h, e, t, secs]) => ({
  // Station number, 1 to 30 (the badge shows it as JY01 to JY30).
  num: parseInt(code.slice(2), 10),
  // Name in kanji.
  k,
  // Name in kana.
  h,
  // Name in romaji, for every English text.
  e,
  // Keys into XF of the lines one can change to here, in display order; may be empty.
  t,
  // Running time to the next station in number order (for the last, to the first), ms; the
  // same both ways over that stretch.
  run: secs * 1000,
}));

// The number of stations, and the modulus of every walk round the loop.
export const n = S.length;

// Transfer lines by key, each a row of: symbol drawn in the mark, colour, mark style
// ("c" round, "s" filled square, "o" outlined square), Japanese name, English name.
// Read by destructuring (see mark and lineName in xfer.js).
export const XF = {
  JK: ['JK', '#00a7db', 'o', '京浜東北線', 'Keihin-Tōhoku Line'],
  JC: ['JC', '#f15a22', 'o', '中央線', 'Chūō Line'],
  JB: ['JB', '#c9a800', 'o', '中央・総武線', 'Chūō-Sōbu Line'],
  JA: ['JA', '#00ac9a', 'o', '埼京線', 'Saikyō Line'],
  JS: ['JS', '#e21f26', 'o', '湘南新宿ライン', 'Shōnan-Shinjuku Line'],
  JT: ['JT', '#f68b1e', 'o', '東海道線', 'Tōkaidō Line'],
  JH: ['JH', '#7cc242', 'o', '横浜線', 'Yokohama Line'],
  SK: ['新', '#1f5fa8', 's', '新幹線', 'Shinkansen'],
  M: ['M', '#f62e36', 'c', '丸ノ内線', 'Marunouchi Line'],
  G: ['G', '#f39700', 'c', '銀座線', 'Ginza Line'],
  H: ['H', '#9cacb5', 'c', '日比谷線', 'Hibiya Line'],
  T: ['T', '#009bbf', 'c', '東西線', 'Tōzai Line'],
  C: ['C', '#00bb85', 'c', '千代田線', 'Chiyoda Line'],
  Y: ['Y', '#c1a470', 'c', '有楽町線', 'Yūrakuchō Line'],
  Z: ['Z', '#8f76d6', 'c', '半蔵門線', 'Hanzōmon Line'],
  N: ['N', '#00ac9b', 'c', '南北線', 'Namboku Line'],
  F: ['F', '#9c5e31', 'c', '副都心線', 'Fukutoshin Line'],
  A: ['A', '#e85298', 'c', '都営浅草線', 'Toei Asakusa Line'],
  I: ['I', '#0079c2', 'c', '都営三田線', 'Toei Mita Line'],
  S: ['S', '#6cbb5a', 'c', '都営新宿線', 'Toei Shinjuku Line'],
  E: ['E', '#b6007a', 'c', '都営大江戸線', 'Toei Ōedo Line'],
  SA: ['SA', '#e57fa4', 'c', '都電荒川線', 'Toden Arakawa Line'],
  NT: ['NT', '#e85298', 'c', '日暮里・舎人ライナー', 'Nippori-Toneri Liner'],
  TX: ['TX', '#c1272d', 's', 'つくばエクスプレス', 'Tsukuba Express'],
  KS: ['KS', '#005aaa', 's', '京成線', 'Keisei Line'],
  SI: ['SI', '#0b88c4', 's', '西武池袋線', 'Seibu Ikebukuro Line'],
  SS: ['SS', '#0b88c4', 's', '西武新宿線', 'Seibu Shinjuku Line'],
  TJ: ['TJ', '#0058a8', 's', '東武東上線', 'Tōbu Tōjō Line'],
  KO: ['KO', '#dd0077', 's', '京王線', 'Keiō Line'],
  OH: ['OH', '#2288cc', 's', '小田急線', 'Odakyū Line'],
  TY: ['TY', '#da0442', 's', '東急東横線', 'Tōyoko Line'],
  DT: ['DT', '#20a288', 's', '東急田園都市線', 'Den-en-toshi Line'],
  IN: ['IN', '#a8509f', 'c', '京王井の頭線', 'Keiō Inokashira Line'],
  MG: ['MG', '#009cd2', 's', '東急目黒線', 'Meguro Line'],
  IK: ['IK', '#ee86a7', 's', '東急池上線', 'Ikegami Line'],
  R: ['R', '#00418e', 's', 'りんかい線', 'Rinkai Line'],
  KK: ['KK', '#00a3e4', 's', '京急線', 'Keikyū Line'],
  MO: ['MO', '#1d2f7a', 's', '東京モノレール', 'Tokyo Monorail'],
  U: ['U', '#1a6fb2', 'c', 'ゆりかもめ', 'Yurikamome'],
};

// Three-letter codes; a station missing here has none.
export const CODE3 = {
  0: 'TYO',
  1: 'KND',
  2: 'AKB',
  4: 'UEN',
  6: 'NPR',
  12: 'IKB',
  16: 'SJK',
  19: 'SBY',
  24: 'SGW',
  27: 'HMC',
  28: 'SMB',
};

// The hub stations in loop order (the destination names the next two); BIG answers
// whether a station is one.
export const HUBS = [0, 4, 12, 16, 19, 24];
export const BIG = new Set(HUBS);

// Exits and ticket gates per station, [Japanese, English], in platform-screen order.
export const EXITS = [
  [
    ['丸の内北口', 'Marunouchi North Exit'],
    ['丸の内中央口', 'Marunouchi Central Exit'],
    ['八重洲中央口', 'Yaesu Central Exit'],
    ['八重洲南口', 'Yaesu South Exit'],
  ],
  [
    ['西口', 'West Exit'],
    ['北口', 'North Exit'],
    ['東口', 'East Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['電気街口', 'Electric Town Exit'],
    ['中央改札口', 'Central Gate'],
    ['昭和通り口', 'Showa-dori Exit'],
  ],
  [
    ['北口', 'North Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['公園口', 'Park Exit'],
    ['中央改札', 'Central Gate'],
    ['不忍口', 'Shinobazu Exit'],
    ['浅草口', 'Asakusa Exit'],
  ],
  [
    ['北口', 'North Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['北改札', 'North Gate'],
    ['南改札', 'South Gate'],
  ],
  [['改札口', 'Ticket Gate']],
  [
    ['北改札', 'North Gate'],
    ['南改札', 'South Gate'],
  ],
  [
    ['北口', 'North Exit'],
    ['東口', 'East Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['正面口', 'Main Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['北口', 'North Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['北口', 'North Exit'],
    ['西口', 'West Exit'],
    ['東口', 'East Exit'],
    ['南口', 'South Exit'],
  ],
  [['改札口', 'Ticket Gate']],
  [
    ['早稲田口', 'Waseda Exit'],
    ['戸山口', 'Toyama Exit'],
  ],
  [['改札口', 'Ticket Gate']],
  [
    ['東口', 'East Exit'],
    ['西口', 'West Exit'],
    ['南口', 'South Exit'],
    ['新南改札', 'New South Gate'],
  ],
  [
    ['北口', 'North Exit'],
    ['東口', 'East Exit'],
    ['西口', 'West Exit'],
  ],
  [
    ['竹下口', 'Takeshita Exit'],
    ['表参道口', 'Omotesando Exit'],
  ],
  [
    ['ハチ公口', 'Hachiko Exit'],
    ['中央改札', 'Central Gate'],
    ['南改札', 'South Gate'],
    ['新南改札', 'New South Gate'],
  ],
  [
    ['西口', 'West Exit'],
    ['東口', 'East Exit'],
  ],
  [
    ['西口', 'West Exit'],
    ['東口', 'East Exit'],
  ],
  [
    ['西口', 'West Exit'],
    ['東口', 'East Exit'],
  ],
  [
    ['北改札', 'North Gate'],
    ['南改札', 'South Gate'],
  ],
  [
    ['北改札', 'North Gate'],
    ['高輪口', 'Takanawa Exit'],
    ['中央改札', 'Central Gate'],
    ['港南口', 'Konan Exit'],
  ],
  [['改札口', 'Ticket Gate']],
  [
    ['三田口', 'Mita Exit (West)'],
    ['芝浦口', 'Shibaura Exit (East)'],
  ],
  [
    ['北口', 'North Exit'],
    ['南口', 'South Exit'],
  ],
  [
    ['日比谷口', 'Hibiya Exit'],
    ['烏森口', 'Karasumori Exit'],
    ['汐留口', 'Shiodome Exit'],
    ['銀座口', 'Ginza Exit'],
  ],
  [
    ['日比谷口', 'Hibiya Exit'],
    ['中央口', 'Central Exit'],
    ['京橋口', 'Kyobashi Exit'],
    ['銀座口', 'Ginza Exit'],
  ],
];
