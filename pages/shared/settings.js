// The user's settings as both pages read them from their address. What each setting is comes
// from the host's table (host/core/settings_table.json), so the host, the train page and the form
// read every value alike.

import TABLE from '../../host/core/settings_table.json' with { type: 'json' };

// One row per setting: name, type ('number' or 'choice'), min, max and default, or choices and
// default, and its key in the query (query) and in the save message (file).
export const SETTINGS = TABLE.settings;

export function settingRow(name) {
  return SETTINGS.find((row) => row.name === name);
}

// The whole text must be a number, blanks around it allowed, as the language converts text
// (35abc is unreadable, 1e2 is 100); a blank text is unreadable too. Unreadable is null.
export function readNumber(text) {
  if (text.trim() === '') return null;
  const value = Number(text);
  return Number.isNaN(value) ? null : value;
}

// One setting's value from its text, held to its limits (a number keeps its fraction);
// null when unreadable. A choice is exactly one of its texts.
function readSetting(row, text) {
  if (row.type === 'choice') return row.choices.includes(text) ? text : null;
  const value = readNumber(text);
  return value === null ? null : Math.min(row.max, Math.max(row.min, value));
}

// Every setting by name. A key counts with its first value; missing or unreadable is the default.
export function readSettings(search) {
  const q = new URLSearchParams(search);
  const values = {};
  for (const row of SETTINGS) {
    const text = q.get(row.query);
    const value = text === null ? null : readSetting(row, text);
    values[row.name] = value === null ? row.default : value;
  }
  return values;
}
