#include "web_message.h"

#include <nlohmann/json.hpp>

#include "text.h"

namespace tetsumado {

namespace {

using json = nlohmann::json;

enum class messageField { none, action, dim, clock };

messageField fieldForKey(std::string_view key) {
  static constexpr std::pair<std::string_view, messageField> fields[] = {
      {"action", messageField::action}, {"dim", messageField::dim}, {"clock", messageField::clock}};
  for (const auto& [name, field] : fields)
    if (key == name) return field;
  for (const auto& [name, field] : fields)
    if (equalIgnoringCase(key, name)) return field;
  return messageField::none;
}

// Walks the document in order. A known member whose value has the wrong type stops the walk,
// which makes the whole message undecodable.
class messageReader : public nlohmann::json_sax<json> {
 public:
  webMessage Taken;
  bool TopIsNull = false;
  bool TopIsObject = false;

  bool null() override {
    if (depth_ == 0) TopIsNull = true;
    return member(true);
  }
  bool boolean(bool) override { return member(false); }
  bool number_integer(number_integer_t value) override {
    if (atMember() && pending_ == messageField::dim) Taken.Dim = value;
    return member(pending_ == messageField::dim);
  }
  bool number_unsigned(number_unsigned_t value) override {
    const bool fits = value <= number_unsigned_t(INT64_MAX);
    if (atMember() && pending_ == messageField::dim && fits) Taken.Dim = std::int64_t(value);
    return member(pending_ == messageField::dim && fits);
  }
  bool number_float(number_float_t, const string_t&) override { return member(false); }
  bool string(string_t& value) override {
    if (atMember() && pending_ == messageField::action) Taken.Action = value;
    if (atMember() && pending_ == messageField::clock) Taken.Clock = value;
    return member(pending_ == messageField::action || pending_ == messageField::clock);
  }
  bool binary(binary_t&) override { return member(false); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) TopIsObject = true;
    if (!member(false)) return false;
    ++depth_;
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (!member(false)) return false;
    ++depth_;
    return true;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& name) override {
    if (depth_ == 1) pending_ = fieldForKey(name);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  int depth_ = 0;
  messageField pending_ = messageField::none;

  bool atMember() const { return depth_ == 1; }
  // A value was read; fine when it is inside an unknown member, deeper down, or of the right type.
  bool member(bool rightType) {
    if (depth_ != 1) return true;
    const bool known = pending_ != messageField::none;
    pending_ = messageField::none;
    return !known || rightType;
  }
};

}  // namespace

std::optional<webMessage> decodeWebMessage(std::string_view text) {
  // The parser would skip a byte-order mark by itself; a text that starts with one is not JSON.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  messageReader reader;
  const bool parsed =
      json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true, false);
  if (!parsed) return std::nullopt;
  if (reader.TopIsNull) return webMessage{};
  if (!reader.TopIsObject) return std::nullopt;
  return reader.Taken;
}

std::optional<settings> settingsToSave(const webMessage& message) {
  if (message.Action != "save") return std::nullopt;
  settings value{message.Dim, message.Clock};
  value.clean();
  return value;
}

}  // namespace tetsumado
