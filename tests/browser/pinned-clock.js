// A clock of the test's own, put in front of the train page's scripts so that any engine
// draws the same moment: Chromium through playwright and WebKitGTK through the Linux host's
// web view alike, where no test clock of a browser driver reaches. The page's timers, frames
// and clocks (Date, performance.now, setTimeout, setInterval, requestAnimationFrame) answer
// to it alone; it stands still until it is run.
//
// pinnedClock(at, lead) starts the clock `lead` ms before `at` (epoch ms), lets the page load
// and its fonts in, runs the clock on to `at` firing every timer and frame due on the way,
// ends the CSS animations (the doors) and then says so: it sets document.documentElement.dataset.still
// and, to a host that listens, posts "still" once two real frames have been painted.

// Runs inside the page, as the source text of this function; it may use nothing outside it.
export function pinnedClock(at, lead) {
  const native = {
    setTimeout: window.setTimeout.bind(window),
    requestAnimationFrame: window.requestAnimationFrame.bind(window),
  };
  const FRAME_MS = 16;
  let now = at - lead;
  let mono = 1000;
  let nextId = 1;
  let nextFrame = mono + FRAME_MS;
  const timers = new Map();
  let frames = new Map();

  const NativeDate = Date;
  class PinnedDate extends NativeDate {
    constructor(...args) {
      if (args.length === 0) super(now);
      else super(...args);
    }
    static now() {
      return now;
    }
  }
  window.Date = PinnedDate;
  performance.now = () => mono;

  // A fixed sequence: with three panels the middle car is a random draw.
  let seed = 12345;
  Math.random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };

  function addTimer(fn, delay, args, repeat) {
    const id = nextId++;
    const gap = Math.max(0, Number(delay) || 0);
    timers.set(id, { fn, args, due: mono + gap, gap: repeat ? Math.max(1, gap) : null, order: id });
    return id;
  }
  window.setTimeout = (fn, delay, ...args) => addTimer(fn, delay, args, false);
  window.setInterval = (fn, delay, ...args) => addTimer(fn, delay, args, true);
  window.clearTimeout = window.clearInterval = (id) => timers.delete(id);
  window.requestAnimationFrame = (fn) => {
    const id = nextId++;
    frames.set(id, fn);
    return id;
  };
  window.cancelAnimationFrame = (id) => frames.delete(id);

  function advanceTo(t) {
    now += t - mono;
    mono = t;
  }

  // Fires, in time order, every timer and frame due up to `mono + ms`.
  function run(ms) {
    const end = mono + ms;
    for (;;) {
      let first = null;
      for (const [id, timer] of timers) {
        if (!first || timer.due < first[1].due || (timer.due === first[1].due && id < first[0])) first = [id, timer];
      }
      const timerDue = first ? first[1].due : Infinity;
      const frameDue = frames.size ? nextFrame : Infinity;
      if (Math.min(timerDue, frameDue) > end) break;
      if (frameDue <= timerDue) {
        advanceTo(frameDue);
        nextFrame += FRAME_MS;
        const due = frames;
        frames = new Map();
        for (const fn of due.values()) fn(mono);
      } else {
        const [id, timer] = first;
        advanceTo(timer.due);
        if (timer.gap === null) timers.delete(id);
        else timer.due += timer.gap;
        if (typeof timer.fn === 'function') timer.fn(...timer.args);
      }
    }
    advanceTo(end);
    while (nextFrame <= mono) nextFrame += FRAME_MS;
  }

  const realFrame = () => new Promise((resolve) => native.requestAnimationFrame(resolve));
  const loaded = new Promise((resolve) => window.addEventListener('load', resolve, { once: true }));

  // How far it got, for whoever looks into a page that never stood still.
  const reached = (stage) => {
    document.documentElement.dataset.stage = stage;
  };
  (async () => {
    reached('loading');
    await loaded;
    reached('fonts');
    await document.fonts.ready;
    reached('running');
    // Names are written and measured again once the fonts are in.
    run(lead - 1000);
    await document.fonts.ready;
    run(1000);
    for (const animation of document.getAnimations()) {
      try {
        animation.finish();
      } catch {
        // An endless animation has no end to jump to; the page has none that shows.
      }
    }
    const host = window.chrome && window.chrome.webview;
    if (host) {
      // The host's window is shot from the screen: the moment must have been painted there.
      // (A browser driver's screenshot makes a frame of its own, and headless Chromium at
      // times serves no frame to a page that asks for one after its last change.)
      reached('painting');
      await realFrame();
      await realFrame();
      await new Promise((resolve) => native.setTimeout(resolve, 0));
    }
    document.documentElement.dataset.still = String(now);
    if (host) host.postMessage('still');
  })();
}
