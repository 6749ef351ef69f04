#include "settings.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "text.h"

namespace tetsumado {

void settings::clean() {
  if (Dim < 0) Dim = 0;
  if (Dim > 80) Dim = 80;
  if (Clock != "12") Clock = "24";
}

queryValues settings::query() const {
  queryValues values;
  if (Dim > 0) values["dim"].push_back(std::to_string(Dim));
  if (Clock == "12") values["clock"].push_back("12");
  return values;
}

namespace {

using json = nlohmann::json;

enum class settingsField { none, dim, clock };

settingsField fieldForKey(std::string_view key) {
  if (key == "dim") return settingsField::dim;
  if (key == "clock") return settingsField::clock;
  if (equalIgnoringCase(key, "dim")) return settingsField::dim;
  if (equalIgnoringCase(key, "clock")) return settingsField::clock;
  return settingsField::none;
}

// Walks the document in order and takes the top-level members it knows. Nothing it collects is
// used unless the whole text parses, so a malformed file yields the defaults.
class settingsReader : public nlohmann::json_sax<json> {
 public:
  settings Taken;

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t value) override {
    if (atMember() && pending_ == settingsField::dim) Taken.Dim = value;
    return scalar();
  }
  bool number_unsigned(number_unsigned_t value) override {
    if (atMember() && pending_ == settingsField::dim && value <= INT64_MAX)
      Taken.Dim = static_cast<std::int64_t>(value);
    return scalar();
  }
  // Fractions, exponents and integers beyond 64 bits all arrive here; none of them is a dim.
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (atMember() && pending_ == settingsField::clock) Taken.Clock = value;
    return scalar();
  }
  bool binary(binary_t&) override { return scalar(); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) IsObject = true;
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

  bool IsObject = false;

 private:
  int depth_ = 0;
  settingsField pending_ = settingsField::none;

  bool atMember() const { return depth_ == 1; }
  bool scalar() {
    if (depth_ == 1) pending_ = settingsField::none;
    return true;
  }
  bool open() {
    if (depth_ == 1) pending_ = settingsField::none;
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
};

}  // namespace

settings decodeSettings(std::string_view content) {
  settings result;
  // The parser would skip a byte-order mark by itself; a file that starts with one is not JSON.
  if (content.substr(0, 3) == "\xEF\xBB\xBF") return result;
  settingsReader reader;
  const bool parsed = json::sax_parse(content.begin(), content.end(), &reader,
                                      nlohmann::detail::input_format_t::json, true, false);
  if (parsed && reader.IsObject) result = reader.Taken;
  result.clean();
  return result;
}

std::string settingsFileBytes(settings value) {
  value.clean();
  json clock = value.Clock;
  return "{\n  \"dim\": " + std::to_string(value.Dim) + ",\n  \"clock\": " + clock.dump() + "\n}";
}

}  // namespace tetsumado
