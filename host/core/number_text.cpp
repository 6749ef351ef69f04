#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstddef>

namespace tetsumado {

namespace {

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

}  // namespace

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

}  // namespace tetsumado
