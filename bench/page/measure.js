// Readings the page benchmark takes from outside the page.

import { readFileSync, readdirSync } from 'node:fs';
import { execFileSync } from 'node:child_process';

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;

// CPU time (user + system) of one process in ms, from /proc; 0 once it is gone.
export function cpuMs(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the whole line; the list here starts at field 3.
    return ((Number(fields[11]) + Number(fields[12])) * 1000) / TICKS_PER_SECOND;
  } catch {
    return 0;
  }
}

// CPU ms of each thread of a process by thread name (the kernel's 15-character name:
// CrRendererMain, Compositor, CompositorTileW, VizCompositorTh...).
function threadCpu(pid, into, prefix) {
  let tids = [];
  try {
    tids = readdirSync(`/proc/${pid}/task`);
  } catch {
    return;
  }
  for (const tid of tids) {
    let name = '?';
    try {
      name = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim();
    } catch {
      continue;
    }
    const key = `${prefix}/${name}`;
    into[key] = (into[key] ?? 0) + cpuMs(`${pid}/task/${tid}`);
  }
}

// CPU ms per kind of the browser's processes ('renderer', 'gpu', 'browser', 'utility'...),
// and per thread name of the renderers and the GPU process: the browser names its
// processes, /proc gives their times.
export async function processCpu(browserCdp) {
  const { processInfo } = await browserCdp.send('SystemInfo.getProcessInfo');
  const byType = {};
  const threads = {};
  for (const { type, id } of processInfo) {
    const kind = type.toLowerCase();
    byType[kind] = (byType[kind] ?? 0) + cpuMs(id);
    if (kind === 'renderer' || kind === 'gpu') threadCpu(id, threads, kind);
  }
  return { byType, threads };
}

// The built page's size in bytes and the part of it that is embedded fonts.
export function pageBytes(html) {
  const total = Buffer.byteLength(html, 'utf8');
  let fonts = 0;
  for (const m of html.matchAll(/data:font\/[a-z0-9]+;base64,[A-Za-z0-9+/=]+/g)) fonts += m[0].length;
  return { total, fonts };
}

// Counts what the page writes into its document from now on.
// Runs inside the page (page.evaluate); the count is window.benchWrites.
export function countWrites() {
  window.benchWrites = 0;
  new MutationObserver((r) => (window.benchWrites += r.length)).observe(document, {
    subtree: true,
    attributes: true,
    childList: true,
    characterData: true,
  });
}
