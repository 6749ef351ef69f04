/*
 * Reads, checks and writes the user's settings by walking one table of rows, so that a setting's
 * keys, range and choices are not repeated in the functions. readTable parses the embedded JSON
 * and binds each row to a field of the record; the other functions visit that field with one
 * lambda for numbers and one for choices. withFlags, decodeSettings, query and settingsFileBytes
 * all run clean, so what they give out keeps to the table's limits.
 */
#include "settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "json_member_reader.h"
#include "number_text.h"
#include "settings_table.h"

namespace tetsumado {

namespace {

using json = nlohmann::json;

// The table is compiled in, so a row without its field is a slip a unit test catches first.
std::vector<settingRow> readTable() {
  std::vector<settingRow> rows;
  const json table = json::parse(settingsTableText);
  for (const json& described : table.at("settings")) {
    settingRow row;
    row.Name = described.at("name").get<std::string>();
    row.File = described.at("file").get<std::string>();
    row.Query = described.at("query").get<std::string>();
    row.Flag = described.at("flag").get<std::string>();
    const auto bound = std::find_if(std::begin(settingFields), std::end(settingFields),
                                    [&](const auto& field) { return field.first == row.Name; });
    // A table name with no entry in settingFields stops the program at the first use of the table,
    // whichever setting is wanted.
    if (bound == std::end(settingFields)) std::abort();
    row.Field = bound->second;
    const bool number = described.at("type") == "number";
    // The table's type and the field's C++ type must agree, since every later visit picks the
    // number or the choice branch by the field alone.
    if (number != std::holds_alternative<std::int64_t settings::*>(row.Field)) std::abort();
    if (number) {
      row.Min = described.at("min").get<std::int64_t>();
      row.Max = described.at("max").get<std::int64_t>();
      row.Default = described.at("default").get<std::int64_t>();
    } else {
      row.Choices = described.at("choices").get<std::vector<std::string>>();
      // clean and query take the front of Choices as the default without a look at the table's own
      // default, so the two must agree and the list may not be empty.
      if (row.Choices.empty() || described.at("default") != row.Choices.front()) std::abort();
    }
    // The dialog key is optional; a row without it is not counted as Linux only.
    row.LinuxDialogOnly = described.value("dialog", "") == "linux";
    rows.push_back(std::move(row));
  }
  return rows;
}

// Joins several lambdas into one callable, from which std::visit picks the overload that fits the
// field's type.
template <class... callables>
struct overloaded : callables... {
  using callables::operator()...;
};
// Lets the compiler deduce the lambda types from the braces, as they have no names to write out.
template <class... callables>
overloaded(callables...) -> overloaded<callables...>;

}  // namespace

const std::vector<settingRow>& settingsTable() {
  // Built on the first call and kept until the program ends, so references to the rows stay valid.
  static const std::vector<settingRow> rows = readTable();
  return rows;
}

bool setFromText(settings& value, const settingRow& row, std::string_view text) {
  return std::visit(
      overloaded{[&](std::int64_t settings::*number) {
                   const std::optional<double> read = readNumberText(text);
                   if (!read) return false;
                   // Held to the range before the cast, because converting a double too large for
                   // int64 is undefined. With 0 to 80, 1e30 becomes 80.
                   const double held = std::min<double>(row.Max, std::max<double>(row.Min, *read));
                   // floor(x + 0.5) rounds halves up below zero too: 12.5 gives 13 and -2.5 gives
                   // -2, where std::round would give -3.
                   value.*number = static_cast<std::int64_t>(std::floor(held + 0.5));
                   return true;
                 },
                 [&](std::string settings::*choice) {
                   if (std::find(row.Choices.begin(), row.Choices.end(), text) == row.Choices.end())
                     return false;
                   value.*choice = std::string(text);
                   return true;
                 }},
      row.Field);
}

settings withFlags(settings saved, const queryValues& flags) {
  // The loop walks the rows, not the flags, so a flag the table does not know is passed over.
  for (const settingRow& row : settingsTable()) {
    const auto given = flags.find(row.Flag);
    if (given == flags.end()) continue;
    // An unreadable text changes nothing, so for a number 30 followed by abc leaves 30.
    for (const std::string& text : given->second) setFromText(saved, row, text);
  }
  // setFromText keeps its own values in range; this is for saved fields that no flag touched.
  saved.clean();
  return saved;
}

std::uint32_t addedDialogRows(bool linux) {
  if (!linux) return 0;
  return static_cast<std::uint32_t>(std::count_if(settingsTable().begin(), settingsTable().end(),
                                                  [](const settingRow& row) { return row.LinuxDialogOnly; }));
}

std::uint32_t dialogRowHeight() {
  // The height stands beside the rows in the JSON, not inside one, so it is read from the text
  // separately, once.
  static const std::uint32_t height = json::parse(settingsTableText).at("dialogRowHeight").get<std::uint32_t>();
  return height;
}

queryValues dialogQuery(const settings& saved, bool linux) {
  queryValues values = saved.query();
  // Added even when every setting has its default, so the Linux dialog's query is never empty.
  if (linux) values["rows"].push_back("linux");
  return values;
}

// A number out of range moves to the nearer bound, not to the default: with 0 to 80, 500 becomes
// 80. A choice has no nearest value, so an unknown one becomes the first.
void settings::clean() {
  for (const settingRow& row : settingsTable()) {
    std::visit(overloaded{[&](std::int64_t settings::*number) {
                            if (this->*number < row.Min) this->*number = row.Min;
                            if (this->*number > row.Max) this->*number = row.Max;
                          },
                          [&](std::string settings::*choice) {
                            if (std::find(row.Choices.begin(), row.Choices.end(), this->*choice) ==
                                row.Choices.end())
                              this->*choice = row.Choices.front();
                          }},
               row.Field);
  }
}

// Only what differs from the default travels, so the defaults give no query at all.
queryValues settings::query() const {
  // Cleaning a copy keeps this const and bad values out of the address: a Dim of -5 becomes 0,
  // equals the default and is left out.
  settings cleaned = *this;
  cleaned.clean();
  queryValues values;
  for (const settingRow& row : settingsTable()) {
    std::visit(overloaded{[&](std::int64_t settings::*number) {
                            if (cleaned.*number != row.Default)
                              values[row.Query].push_back(std::to_string(cleaned.*number));
                          },
                          [&](std::string settings::*choice) {
                            if (cleaned.*choice != row.Choices.front())
                              values[row.Query].push_back(cleaned.*choice);
                          }},
               row.Field);
  }
  return values;
}

settings decodeSettings(std::string_view content) {
  settings result;
  // Nothing read is used unless the whole text is one object, so a malformed file gives the defaults.
  const jsonObjectReading reading = readJsonObject(content, result, {}, wrongTypeMember::skip);
  // The record is replaced as a whole, so that no member read before an error can survive.
  if (!reading.WellFormed || !reading.IsObject) result = settings{};
  result.clean();
  return result;
}

std::string settingsFileBytes(settings value) {
  value.clean();
  std::string bytes = "{";
  for (const settingRow& row : settingsTable()) {
    // Only the opening brace is there before the first row, so a size of 1 means no comma yet.
    // dump adds the quotes and escapes the key.
    bytes += (bytes.size() > 1 ? ",\n  " : "\n  ") + json(row.File).dump() + ": ";
    std::visit(overloaded{[&](std::int64_t settings::*number) { bytes += std::to_string(value.*number); },
                          [&](std::string settings::*choice) { bytes += json(value.*choice).dump(); }},
               row.Field);
  }
  return bytes + "\n}";
}

}  // namespace tetsumado
