// What the form knows without a document: its state read from the page address,
// the preview's address and the texts of the two web messages.

export const DIM_MAX = 80;

// The host writes `dim` only when above 0 and `clock` only when it is "12".
export function readState(search) {
  const q = new URLSearchParams(search);
  const text = q.get('dim');
  // The standard conversion: the whole text must be a number, blanks around it allowed.
  const value = text === null || text.trim() === '' ? 0 : Number(text);
  const dim = Number.isNaN(value) ? 0 : Math.min(DIM_MAX, Math.max(0, value));
  const clock = q.get('clock') === '12' ? '12' : '24';
  return { dim, clock };
}

// Beside this page in the same folder; the preview runs undimmed, this page's layer dims it.
export function previewAddress(clock) {
  return `tetsumado.html?cars=1&clock=${clock}`;
}

// The host reads a fractional dim as a broken message and would keep the dialog open,
// so a value that came in with a fraction is sent as the nearest whole percent.
// S is the form's state as readState gives it.
export function saveMessage(S) {
  return JSON.stringify({ action: 'save', dim: Math.round(S.dim), clock: S.clock });
}

export function cancelMessage() {
  return JSON.stringify({ action: 'cancel' });
}
