// Moves the page's wall clock to `at` and lets it run on in real time; timers, the frame loop and
// the monotonic clock stay the browser's own. Given to page.addInitScript, so it runs in the page.
export function shiftWallClock({ at }) {
  const offset = at - Date.now();
  const realNow = Date.now;
  const RealDate = Date;
  Date.now = () => realNow() + offset;
  window.Date = class extends RealDate {
    constructor(...a) {
      super(...(a.length ? a : [realNow() + offset]));
    }
    static now() {
      return realNow() + offset;
    }
  };
}
