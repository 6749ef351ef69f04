/*
 * Reads one JSON object straight from the parser's events into a settings record and the caller's
 * strings. A top-level key is looked up and remembered in pending_, the value event that follows
 * stores the value if its type fits, and member() then forgets the key and decides whether parsing
 * goes on. A handler that returns false stops the parser, and the text is reported as not well
 * formed. Values are written as they are met, so a text that breaks off later may already have
 * changed some fields.
 */
#include "json_member_reader.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "text.h"

namespace tetsumado {

namespace {

using json = nlohmann::json;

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
    // The parser sends non-negative integers here and negative ones to number_integer. A value
    // above INT64_MAX, such as 9223372036854775808, counts as the wrong type instead of wrapping
    // to a negative number.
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
  // How many objects and arrays are open; the outermost object's members are read at 1. An
  // outermost array also gives 1, but no key arrives there, so pending_ stays empty and its values
  // are passed over.
  int depth_ = 0;
  known pending_;

  known fieldForKey(std::string_view key) const {
    // The exact pass goes through both the table and the texts before letter case is ignored, so
    // an exactly named text wins over a table key that differs only in case.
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
    // For a known key at depth 1 the nested value counts as one of the wrong type. This has to run
    // before the depth rises, or member() would let it pass.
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
  // The last two arguments make the parser demand the end of the text after the value and refuse
  // comments.
  const bool parsed =
      json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true, false);
  jsonObjectReading reading = reader.Reading;
  reading.WellFormed = parsed;
  return reading;
}

}  // namespace tetsumado
