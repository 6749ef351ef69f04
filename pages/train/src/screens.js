// The body screens: each screen's module declares it, and this list is the one place that
// names them, in the order the help page for a mistyped name lists them. A declaration holds:
//   type        the name the `screen` option gives it; also its render key's first part
//   shows       what it shows, in the help page's words
//   english     the type of the same screen in English, which the rotation shows every second
//               time round the pool (only screens that come in two languages)
//   html(st, now, car)   the whole body for train state st at wall-clock time now, on the panel
//                        of car number car
//   key(st, now)         what else the body depends on besides type, from, to, dir and phase:
//                        a list of values; left out when nothing
// and, each left out when the screen has none:
//   fit(bd)              squeezes long texts once, right after the body was written
//   parts(bd, st)        the moving parts of the new body: a record of fields for the panel record
//   tick(P, st)          moves them on every tick
//   frame(P, now, onCanvas)  moves them on every display frame (onCanvas: the engine paints the
//                        page as one picture), on the page's monotonic clock
//   stillFor(P, now)     how long from now, in ms, the frame step draws nothing new
//   sweep(P)             how far the arc map's sweep reaches as shown, for tests and tools

import { ARC_SCREENS } from './arc.js';
import { LOOP_SCREENS } from './loop.js';
import { PLAT_SCREEN } from './platform.js';
import { XFER_SCREEN } from './xfer.js';
import { INFO_SCREEN } from './info.js';

export const SCREENS = Object.freeze([...ARC_SCREENS, ...LOOP_SCREENS, PLAT_SCREEN, XFER_SCREEN, INFO_SCREEN]);

export const TYPES = Object.freeze(SCREENS.map((screen) => screen.type));

// The rotation's pools by phase and by whether the target station has connecting lines, in
// the order a panel goes round them; a screen in two languages is named by its first type.
export const POOLS = Object.freeze({
  next: { xfer: ['arc', 'loop', 'info'], none: ['arc', 'loop', 'info'] },
  soon: { xfer: ['plat', 'xfer', 'arc'], none: ['plat', 'arc', 'loop'] },
  now: { xfer: ['arc', 'loop', 'xfer', 'info'], none: ['arc', 'loop', 'info'] },
});
