#pragma once
// The user's settings, described once in settings_table.json: how they are read from and written
// to settings.json, read from the save message and the hack's flags, and the query values they
// give the pages.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tetsumado {

// Key to values in the order they were added; std::map keeps the keys in ascending byte order.
using queryValues = std::map<std::string, std::vector<std::string>>;

// One field per row of the table; the defaults are the table's (a test holds them to it).
struct settings {
  std::int64_t Dim = 0;      // percent darker, 0 to 80 once clean
  std::string Clock = "24";  // "24" or "12" once clean
  std::int64_t Idle = 0;     // minutes before the show starts by itself (Linux), 0 never; 0 to 120

  void clean();
  queryValues query() const;

  bool operator==(const settings&) const = default;
};

// Where each setting of the table lives in the record: a number in an integer, a choice in a text.
using settingField = std::variant<std::int64_t settings::*, std::string settings::*>;
inline constexpr std::pair<std::string_view, settingField> settingFields[] = {
    {"dim", &settings::Dim},
    {"clock", &settings::Clock},
    {"idle", &settings::Idle},
};

// A row of the table: what the setting is and how each reader spells it.
struct settingRow {
  std::string Name;
  std::string File;   // key in settings.json and in the save message
  std::string Query;  // key in the page address
  std::string Flag;   // the hack's option: --flag value
  settingField Field;
  // A number is whole, Min to Max; a choice is one of Choices, the first the default.
  std::int64_t Min = 0, Max = 0, Default = 0;
  std::vector<std::string> Choices;
  // Shown only in the Linux settings dialog (the table's "dialog": "linux"); every build keeps it.
  bool LinuxDialogOnly = false;
};

// The rows, in the order settings.json lists them.
const std::vector<settingRow>& settingsTable();

// Whether this build's settings dialog shows the rows only the Linux dialog shows.
#ifdef _WIN32
inline constexpr bool linuxDialog = false;
#else
inline constexpr bool linuxDialog = true;
#endif
// How many rows this build's dialog shows beyond those every dialog shows, and the pixels (at 96
// DPI) each one adds to the dialog's height.
std::uint32_t addedDialogRows(bool linux = linuxDialog);
std::uint32_t dialogRowHeight();
// The settings page's query: the settings, and rows=linux where the dialog shows those rows.
queryValues dialogQuery(const settings& saved, bool linux = linuxDialog);

// A setting given as text (a query value, a flag). A number is the whole text read as a number,
// blanks around it allowed, as a browser converts text to a number (35abc and the empty text are
// unreadable, 1e2 is 100), held to Min..Max and rounded to a whole number, halves up; a choice is
// exactly one of its texts. False, and the record unchanged, when the text is unreadable.
bool setFromText(settings& value, const settingRow& row, std::string_view text);

// The saved settings with the hack's flags over them, flag name to values in order (the last
// readable one counts); the result is clean.
settings withFlags(settings saved, const queryValues& flags);

// Reads settings.json's content; anything unreadable leaves the defaults. Returns a clean record.
settings decodeSettings(std::string_view content);

// The exact bytes of settings.json for a record (cleaned first).
std::string settingsFileBytes(settings value);

}  // namespace tetsumado
