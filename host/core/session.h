#pragma once
// Where on the machine the program runs: its desktop, the desktop taking input, its account and
// session. Screen savers are started on desktops and under accounts an ordinary program never
// sees; the log names them so that a report from the field says where the program was, and some
// of them rule the web views out. The Windows host reads the facts; these functions decide.
#include <cstdint>
#include <optional>
#include <string>

namespace tetsumado {

struct sessionFacts {
  std::optional<std::string> ThreadDesktop;  // nothing when it could not be read
  std::optional<std::string> InputDesktop;   // unreadable too while another account's desktop has input
  std::optional<bool> Elevated;
  bool SystemAccount = false;
  std::optional<std::uint32_t> SessionId;
  std::optional<std::uint32_t> ConsoleSessionId;  // the session at the physical console
  std::optional<bool> Locked;
};

// One log line, e.g. "session 1 (console session 1), not locked; desktop Default, input desktop
// Default; not elevated".
std::string sessionLine(const sessionFacts& facts);

// Places where WebView2 refuses to run: the system account, and the sign-in (Winlogon) desktop,
// where Windows runs the screen saver of the sign-in screen.
enum class refusedPlace { none, systemAccount, signInDesktop };
refusedPlace viewsRefusedIn(const sessionFacts& facts);

}  // namespace tetsumado
