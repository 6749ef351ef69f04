// What the form knows without a document: its state read from the page address,
// the preview's address and the texts of the two web messages.

import { SETTINGS, readSettings } from '../../shared/settings.js';

// Each setting by name (dim, clock, idle), read as the train page reads them; the host writes a
// setting into the address only when it differs from its default.
export function readState(search) {
  return readSettings(search);
}

// The host lists the rows only some dialogs show (rows=linux); every other row always shows.
export function shownDialogs(search) {
  return new URLSearchParams(search).getAll('rows');
}

// The idle start's label: off at 0, else its minutes.
export function idleText(minutes) {
  return minutes === 0 ? 'Off' : `${minutes} min`;
}

// Beside this page in the same folder; the preview runs undimmed, this page's layer dims it.
export function previewAddress(clock) {
  return `tetsumado.html?cars=1&clock=${clock}`;
}

// The host reads a fractional dim as a broken message and would keep the dialog open,
// so a value that came in with a fraction is sent as the nearest whole percent.
// S is the form's state as readState gives it.
export function saveMessage(S) {
  const message = { action: 'save' };
  for (const row of SETTINGS) message[row.file] = row.type === 'number' ? Math.round(S[row.name]) : S[row.name];
  return JSON.stringify(message);
}

export function cancelMessage() {
  return JSON.stringify({ action: 'cancel' });
}
