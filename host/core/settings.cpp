#include "settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "settings_table.h"
#include "text.h"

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
    if (bound == std::end(settingFields)) std::abort();
    row.Field = bound->second;
    const bool number = described.at("type") == "number";
    if (number != std::holds_alternative<std::int64_t settings::*>(row.Field)) std::abort();
    if (number) {
      row.Min = described.at("min").get<std::int64_t>();
      row.Max = described.at("max").get<std::int64_t>();
      row.Default = described.at("default").get<std::int64_t>();
    } else {
      row.Choices = described.at("choices").get<std::vector<std::string>>();
      if (row.Choices.empty() || described.at("default") != row.Choices.front()) std::abort();
    }
    row.LinuxDialogOnly = described.value("dialog", "") == "linux";
    rows.push_back(std::move(row));
  }
  return rows;
}

template <class... callables>
struct overloaded : callables... {
  using callables::operator()...;
};
template <class... callables>
overloaded(callables...) -> overloaded<callables...>;

// The blanks a browser trims from a text before reading it as a number: white space and line
// ends, the Unicode space separators and the byte-order mark, here in UTF-8.
std::size_t blankAt(std::string_view text) {
  static constexpr std::string_view wide[] = {"\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
                                              "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
                                              "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
                                              "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                              "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  if (text.empty()) return 0;
  if (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r')) return 1;
  for (const std::string_view blank : wide)
    if (text.starts_with(blank)) return blank.size();
  return 0;
}

std::size_t blankBefore(std::string_view text) {
  for (std::size_t size = 1; size <= 3 && size <= text.size(); ++size)
    if (blankAt(text.substr(text.size() - size)) == size) return size;
  return 0;
}

bool isDigitIn(char c, int base) {
  if (base == 16) return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
  return c >= '0' && c < '0' + base;
}

// 0x, 0o and 0b numbers (no sign); large ones need only come out large.
std::optional<double> readBased(std::string_view digits, int base) {
  if (digits.empty()) return std::nullopt;
  double value = 0;
  for (const char c : digits) {
    if (!isDigitIn(c, base)) return std::nullopt;
    value = value * base + (c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// Digits with at most one point, at least one digit, then an optional exponent.
std::optional<double> readDecimal(std::string_view text) {
  std::size_t at = 0;
  long long digits = 0, beforePoint = 0, firstNonZero = -1;
  bool point = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (c != '0' && firstNonZero < 0) firstNonZero = digits;
    ++digits;
    if (!point) ++beforePoint;
  }
  if (digits == 0) return std::nullopt;
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t e = at + 1;
    const bool negative = e < text.size() && text[e] == '-';
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e == text.size()) return std::nullopt;
    for (; e < text.size(); ++e) {
      if (text[e] < '0' || text[e] > '9') return std::nullopt;
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[e] - '0');
    }
    if (negative) exponent = -exponent;
  } else if (at != text.size()) {
    return std::nullopt;
  }
  if (firstNonZero < 0) return 0.0;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // Too large comes out as infinity and too small as zero, as a browser has it: the power of ten
    // of the first digit that is not 0 tells which.
    return beforePoint - firstNonZero - 1 + exponent > 0 ? HUGE_VAL : 0.0;
  }
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The whole text as a number, as a browser converts text: nothing when it is not wholly one.
std::optional<double> readNumberText(std::string_view text) {
  while (const std::size_t size = blankAt(text)) text.remove_prefix(size);
  while (const std::size_t size = blankBefore(text)) text.remove_suffix(size);
  if (text.empty()) return std::nullopt;
  if (text.size() > 2 && text[0] == '0') {
    const char kind = text[1] | 0x20;
    if (kind == 'x') return readBased(text.substr(2), 16);
    if (kind == 'o') return readBased(text.substr(2), 8);
    if (kind == 'b') return readBased(text.substr(2), 2);
  }
  double sign = 1;
  if (text[0] == '+' || text[0] == '-') {
    sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  if (text == "Infinity") return sign * HUGE_VAL;
  const std::optional<double> value = readDecimal(text);
  if (!value) return std::nullopt;
  return sign * *value;
}

}  // namespace

const std::vector<settingRow>& settingsTable() {
  static const std::vector<settingRow> rows = readTable();
  return rows;
}

bool setFromText(settings& value, const settingRow& row, std::string_view text) {
  return std::visit(
      overloaded{[&](std::int64_t settings::*number) {
                   const std::optional<double> read = readNumberText(text);
                   if (!read) return false;
                   const double held = std::min<double>(row.Max, std::max<double>(row.Min, *read));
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
  for (const settingRow& row : settingsTable()) {
    const auto given = flags.find(row.Flag);
    if (given == flags.end()) continue;
    for (const std::string& text : given->second) setFromText(saved, row, text);
  }
  saved.clean();
  return saved;
}

std::uint32_t addedDialogRows(bool linux) {
  if (!linux) return 0;
  return static_cast<std::uint32_t>(std::count_if(settingsTable().begin(), settingsTable().end(),
                                                  [](const settingRow& row) { return row.LinuxDialogOnly; }));
}

std::uint32_t dialogRowHeight() {
  static const std::uint32_t height = json::parse(settingsTableText).at("dialogRowHeight").get<std::uint32_t>();
  return height;
}

queryValues dialogQuery(const settings& saved, bool linux) {
  queryValues values = saved.query();
  if (linux) values["rows"].push_back("linux");
  return values;
}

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

namespace {

// Walks the document in order and takes the top-level members it knows.
class objectReader : public nlohmann::json_sax<json> {
 public:
  objectReader(settings& value, std::span<const std::pair<std::string_view, std::string*>> texts,
               wrongTypeMember wrongType)
      : value_(value), texts_(texts), wrongType_(wrongType) {}

  jsonObjectReading Reading;

  bool null() override {
    if (depth_ == 0) Reading.IsNull = true;
    return member(true);
  }
  bool boolean(bool) override { return member(false); }
  bool number_integer(number_integer_t number) override {
    const auto field = numberField();
    if (field) value_.** field = number;
    return member(field.has_value());
  }
  bool number_unsigned(number_unsigned_t number) override {
    const auto field = numberField();
    const bool fits = number <= number_unsigned_t(INT64_MAX);
    if (field && fits) value_.** field = static_cast<std::int64_t>(number);
    return member(field && fits);
  }
  // Fractions, exponents and integers beyond 64 bits all arrive here; none of them is a number
  // setting.
  bool number_float(number_float_t, const string_t&) override { return member(false); }
  bool string(string_t& text) override {
    std::string* field = textField();
    if (field) *field = text;
    return member(field != nullptr);
  }
  bool binary(binary_t&) override { return member(false); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) Reading.IsObject = true;
    return open();
  }
  bool key(string_t& name) override {
    if (depth_ == 1) pending_ = fieldForKey(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A member of the table or one of the caller's texts.
  using known = std::variant<std::monostate, settingField, std::string*>;

  settings& value_;
  std::span<const std::pair<std::string_view, std::string*>> texts_;
  wrongTypeMember wrongType_;
  int depth_ = 0;
  known pending_;

  known fieldForKey(std::string_view key) const {
    for (const bool exact : {true, false}) {
      const auto same = [&](std::string_view name) {
        return exact ? key == name : equalIgnoringCase(key, name);
      };
      for (const settingRow& row : settingsTable())
        if (same(row.File)) return row.Field;
      for (const auto& [name, text] : texts_)
        if (same(name)) return text;
    }
    return {};
  }

  std::optional<std::int64_t settings::*> numberField() const {
    if (depth_ != 1) return std::nullopt;
    if (const auto* field = std::get_if<settingField>(&pending_))
      if (const auto* number = std::get_if<std::int64_t settings::*>(field)) return *number;
    return std::nullopt;
  }

  std::string* textField() const {
    if (depth_ != 1) return nullptr;
    if (const auto* text = std::get_if<std::string*>(&pending_)) return *text;
    if (const auto* field = std::get_if<settingField>(&pending_))
      if (const auto* choice = std::get_if<std::string settings::*>(field)) return &(value_.**choice);
    return nullptr;
  }

  // A value was read; fine when it is inside an unknown member, deeper down, or of the right type.
  bool member(bool rightType) {
    if (depth_ != 1) return true;
    const bool isKnown = !std::holds_alternative<std::monostate>(pending_);
    pending_ = {};
    return !isKnown || rightType || wrongType_ == wrongTypeMember::skip;
  }
  bool open() {
    if (!member(false)) return false;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
};

}  // namespace

jsonObjectReading readJsonObject(std::string_view text, settings& value,
                                 std::span<const std::pair<std::string_view, std::string*>> texts,
                                 wrongTypeMember wrongType) {
  // The parser would skip a byte-order mark by itself; a text that starts with one is not JSON.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return {};
  objectReader reader(value, texts, wrongType);
  const bool parsed =
      json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true, false);
  jsonObjectReading reading = reader.Reading;
  reading.WellFormed = parsed;
  return reading;
}

settings decodeSettings(std::string_view content) {
  settings result;
  // Nothing read is used unless the whole text is one object, so a malformed file gives the defaults.
  const jsonObjectReading reading = readJsonObject(content, result, {}, wrongTypeMember::skip);
  if (!reading.WellFormed || !reading.IsObject) result = settings{};
  result.clean();
  return result;
}

std::string settingsFileBytes(settings value) {
  value.clean();
  std::string bytes = "{";
  for (const settingRow& row : settingsTable()) {
    bytes += (bytes.size() > 1 ? ",\n  " : "\n  ") + json(row.File).dump() + ": ";
    std::visit(overloaded{[&](std::int64_t settings::*number) { bytes += std::to_string(value.*number); },
                          [&](std::string settings::*choice) { bytes += json(value.*choice).dump(); }},
               row.Field);
  }
  return bytes + "\n}";
}

}  // namespace tetsumado
