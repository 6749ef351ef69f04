#pragma once
// The XScreenSaver conventions on top of the Windows command-line forms: a hack is told where to
// draw with -root or -window-id, or finds the window in XSCREENSAVER_WINDOW.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace tetsumado::gtk {

enum class hackTarget {
  none,      // not a hack: the Windows forms decide
  window,    // draw into Window (given by -window-id or XSCREENSAVER_WINDOW)
  root,      // -root without XSCREENSAVER_WINDOW: draw over the root window
  windowed,  // hack options but nowhere to draw: a window of our own
};

struct hackLaunch {
  hackTarget Target = hackTarget::none;
  std::uint64_t Window = 0;
  // Each setting's flag (-dim N, -clock 12|24) to its texts in order, to go over the saved
  // settings (withFlags).
  queryValues Settings;
};

// A window id as X tools print it: hexadecimal with 0x (either case) or decimal.
std::optional<std::uint64_t> readXWindowId(std::string_view text);

// What the command line asks of the Linux build before anything else.
enum class commandRequest {
  run,            // a mode or a hack
  help,           // --help: the usage on standard output, code 0
  version,        // --version: the version on standard output, code 0
  unknownOption,  // a two-dash option the build does not know: the usage on standard error, code 2
};
// The Windows forms (/s, -c:123, ...) are never unknown: they keep their meaning.
commandRequest decideRequest(const std::vector<std::string>& args);

// args are the arguments after the program name; environmentWindow is XSCREENSAVER_WINDOW, if set.
hackLaunch decideHack(const std::vector<std::string>& args,
                      std::optional<std::string_view> environmentWindow);

}  // namespace tetsumado::gtk
