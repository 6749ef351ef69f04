/*
 * Reads the command line as XScreenSaver passes it to a hack, and settles what to run and where to
 * draw. decideRequest picks out help, version and unknown long options; decideHack gathers setting
 * flags and chooses the target window. Both split arguments with optionName and consult
 * settingsTable() through isSettingFlag, so a new row there is accepted by both at once.
 */
#include "hack_arguments.h"

#include <charconv>

namespace tetsumado::gtk {

std::optional<std::uint64_t> readXWindowId(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
    text.remove_suffix(1);
  int base = 10;
  // "0x2a" is read in base 16 and gives 42. A bare "0x" stays decimal and is refused below,
  // because parsing stops at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {

// "-root", "--root" and "--root=..." all name the option "root".
std::optional<std::string_view> optionName(std::string_view arg, std::string_view& inlineValue) {
  if (arg.size() < 2 || arg[0] != '-') return std::nullopt;
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  const auto equals = arg.find('=');
  inlineValue = equals == std::string_view::npos ? std::string_view{} : arg.substr(equals + 1);
  return arg.substr(0, equals);
}

bool isSettingFlag(std::string_view name) {
  for (const settingRow& row : settingsTable())
    if (name == row.Flag) return true;
  return false;
}

bool isHackOption(std::string_view name) {
  return name == "root" || name == "window-id" || name == "window" || isSettingFlag(name);
}

}  // namespace

commandRequest decideRequest(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg.rfind("--", 0) != 0) continue;
    std::string_view value;
    // Dereferenced without a test because an argument that starts with two dashes always yields a
    // name, though a bare "--" yields an empty one and ends as an unknown option.
    const std::string_view name = *optionName(arg, value);
    if (name == "help") return commandRequest::help;
    if (name == "version") return commandRequest::version;
    if (name == "idle" || name == "idle-seconds") continue;  // the idle watch reads these itself
    // "--s" or "--c:123" still read as the Windows forms do.
    const bool windowsForm = name.size() == 1 || (name.size() > 1 && (name[1] == ':' || name[1] == ' '));
    if (!isHackOption(name) && !windowsForm) return commandRequest::unknownOption;
  }
  return commandRequest::run;
}

hackLaunch decideHack(const std::vector<std::string>& args,
                      std::optional<std::string_view> environmentWindow) {
  bool hack = false;
  for (const auto& arg : args) {
    std::string_view value;
    const auto name = optionName(arg, value);
    if (name && isHackOption(*name)) hack = true;
  }
  // XScreenSaver may run a hack with no arguments at all; the Windows forms always have one.
  if (!hack && !(args.empty() && environmentWindow)) return {};

  hackLaunch out;
  out.Target = hackTarget::windowed;
  bool root = false;
  bool windowed = false;
  std::optional<std::uint64_t> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view value;
    const auto name = optionName(args[i], value);
    if (!name) continue;
    const bool takesValue = *name == "window-id" || isSettingFlag(*name);
    // "--window-id=42" carries its value inline; "--window-id 42" takes it from the next argument,
    // and ++i keeps that one from being read as an option.
    if (takesValue && value.empty() && i + 1 < args.size()) value = args[++i];
    if (*name == "root") {
      root = true;
    } else if (*name == "window") {
      windowed = true;
    } else if (*name == "window-id") {
      given = readXWindowId(value);
    } else if (isSettingFlag(*name)) {
      // A repeated flag keeps each of its values, in command line order.
      out.Settings[std::string(*name)].emplace_back(value);
    }
  }

  const std::uint64_t fromEnvironment = environmentWindow ? readXWindowId(*environmentWindow).value_or(0) : 0;
  // Precedence runs from a nonzero window-id to window, then the environment's window, then root.
  // With "-root" and an environment value of "0x2a", the target is window 42. An id that is zero
  // or unreadable falls through to the next choice.
  if (given && *given != 0) {
    out.Target = hackTarget::window;
    out.Window = *given;
  } else if (windowed) {
    out.Target = hackTarget::windowed;
  } else if (fromEnvironment != 0) {
    out.Target = hackTarget::window;
    out.Window = fromEnvironment;
  } else if (root) {
    out.Target = hackTarget::root;
  }
  return out;
}

}  // namespace tetsumado::gtk
