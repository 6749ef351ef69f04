// The body screens, each by the name the `screen` option gives it (its type), with what it
// shows as the help page for a mistyped name words it. The one list of screen names.
export const SCREENS = Object.freeze([
  { type: 'arc', shows: 'arc map, Japanese' },
  { type: 'arcE', shows: 'arc map, English' },
  { type: 'loop', shows: 'loop map, Japanese' },
  { type: 'loopE', shows: 'loop map, English' },
  { type: 'plat', shows: 'platform and doors' },
  { type: 'xfer', shows: 'transfers' },
  { type: 'info', shows: 'train information' },
]);

export const TYPES = Object.freeze(SCREENS.map((screen) => screen.type));
