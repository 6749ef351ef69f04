// The seeded generator behind every repeatable random choice on the page (Mulberry32).
// The same seed gives the same sequence in every copy of the page on every day.

// Returns a generator: each call gives the next fraction of the sequence, a multiple of 2^-32 in [0, 1).
// Only the seed's low 32 bits count: seeds built from minute counts run far above 2^32.
export function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), s | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
