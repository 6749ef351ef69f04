#pragma once
// Reading the screen saver's command line into the one decision the entry acts on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tetsumado {

enum class launchMode {
  full,     // the show across every monitor
  preview,  // drawn inside the parent window Windows gives
  config,   // the settings dialog, over its owner if any
  none,     // a preview without a usable parent: show nothing, exit 0
};

struct launch {
  launchMode Mode = launchMode::config;
  std::uint64_t Handle = 0;  // preview parent or dialog owner; 0 = none

  bool operator==(const launch&) const = default;
};

// The window handle as Windows passes it: decimal digits only, surrounding white space allowed.
std::optional<std::uint64_t> readWindowHandle(std::string_view text);

// What the entry passes for an argument that is not valid text, in its place: a lone U+FFFD, which
// reads as any unknown argument does (the settings dialog, or no parent window).
inline constexpr std::string_view unreadableArgument = "\xEF\xBF\xBD";

// args are the arguments after the program name, UTF-8.
launch decideLaunch(const std::vector<std::string>& args);

}  // namespace tetsumado
