/*
 * Turns the argument list into a launch mode and a window handle. decideLaunch splits the first
 * argument into a letter and trailing text, falls back to the second argument for the handle, then
 * has readWindowHandle parse it. Only preview insists on a nonzero handle.
 */
#include "arguments.h"

#include "text.h"

namespace tetsumado {

std::optional<std::uint64_t> readWindowHandle(std::string_view text) {
  const std::string_view digits = trimWhiteSpace(text);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value never wraps: after 1844674407370955161 a final 5 still
    // fits, a 6 is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

namespace {

struct modeAndHandleText {
  char Letter = 'c';
  std::string HandleText;
};

// "/P:123" gives 'p' and "123"; an argument of nothing but slashes and dashes keeps the 'c'
// default.
modeAndHandleText splitFirstArgument(std::string_view first) {
  const auto start = first.find_first_not_of("/-");
  if (start == std::string_view::npos) return {};
  const std::string rest = asciiLower(first.substr(start));
  modeAndHandleText out;
  out.Letter = rest[0];
  const auto separator = rest.find_first_of(": ");
  if (separator != std::string::npos) out.HandleText = rest.substr(separator + 1);
  return out;
}

}  // namespace

launch decideLaunch(const std::vector<std::string>& args) {
  modeAndHandleText parsed;
  if (!args.empty()) parsed = splitFirstArgument(args[0]);
  if (parsed.HandleText.empty() && args.size() > 1) parsed.HandleText = args[1];

  switch (parsed.Letter) {
    case 's':
      return {launchMode::full, 0};
    case 'p': {
      const auto parent = readWindowHandle(parsed.HandleText);
      if (!parent || *parent == 0) return {launchMode::none, 0};
      return {launchMode::preview, *parent};
    }
    default:
      return {launchMode::config, readWindowHandle(parsed.HandleText).value_or(0)};
  }
}

}  // namespace tetsumado
