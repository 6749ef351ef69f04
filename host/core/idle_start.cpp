/*
 * Decides when an idle session starts and ends the show, and works out the idle wait from the
 * saved settings and the command line. The watch runs nothing itself: the caller feeds it one
 * piece of news at a time and carries out the returned actions in order. Every show it asks for
 * has to be reported as ended, even one that failed to run, because until then no other can start.
 */
#include "idle_start.h"

#include <algorithm>
#include <charconv>

namespace tetsumado {

std::string_view idleSourceName(idleSource source) {
  switch (source) {
    case idleSource::waylandIdleNotify:
      return "ext_idle_notifier_v1";
    case idleSource::kdeIdle:
      return "org_kde_kwin_idle";
    case idleSource::mutterIdleMonitor:
      return "org.gnome.Mutter.IdleMonitor";
    case idleSource::xIdleCounter:
      return "the X server's IDLETIME counter";
  }
  return "?";
}

std::optional<idleSource> pickIdleSource(std::span<const idleSource> offered) {
  for (const idleSource source : idleSourceOrder)
    if (std::find(offered.begin(), offered.end(), source) != offered.end()) return source;
  return std::nullopt;
}

std::string describeBlocks(const idleBlocks& blocks) {
  std::string text;
  for (const auto& [on, name] : {std::pair{blocks.Inhibited, "inhibited"}, std::pair{blocks.Locked, "locked"},
                                 std::pair{blocks.FullscreenFocused, "a full-screen window has the focus"}})
    if (on) text += (text.empty() ? "" : ", ") + std::string(name);
  return text.empty() ? "none" : text;
}

bool idleWatch::mayStart() const {
  return waitMs_ > 0 && away_ && !showRunning_ && !blocks_.any();
}

std::vector<idleAction> idleWatch::on(idleNews news, const idleBlocks& blocks, std::uint32_t waitMs) {
  std::vector<idleAction> actions;
  // showRunning_ is set when the start is asked for, not when the process is up, so further news
  // in between cannot ask for a second show.
  const auto startIfFree = [&] {
    if (!mayStart()) return;
    showRunning_ = true;
    actions.push_back(idleAction::startShow);
  };
  // Asks once per show: after back, a second back or a lock adds nothing until showEnded clears
  // endAsked_.
  const auto endShow = [&] {
    if (!showRunning_ || endAsked_) return;
    endAsked_ = true;
    actions.push_back(idleAction::endShow);
  };
  switch (news) {
    case idleNews::away:
      away_ = true;
      startIfFree();
      break;
    case idleNews::back:
      away_ = false;
      // The session saw the input even where a lock screen or its blanking took it from the show.
      endShow();
      break;
    case idleNews::blocksChanged:
      blocks_ = blocks;
      // The lock screen now covers the show; the show's own full-screen windows are no block.
      if (showRunning_) {
        // Only a lock ends a running show here; an inhibitor that begins now is merely remembered
        // and holds back the next start.
        if (blocks.Locked) endShow();
      } else {
        // With the user still away, the lifting of the last block starts the show at once, without
        // a fresh wait.
        startIfFree();
      }
      break;
    case idleNews::showEnded:
      showRunning_ = false;
      endAsked_ = false;
      // A show that ended while the session still counts the user away (it failed, or it ended on
      // input the session has not reported yet) waits for a whole fresh spell: never a restart loop.
      away_ = false;
      if (waitMs_ > 0) actions.push_back(idleAction::rearm);
      break;
    case idleNews::waitChanged:
      if (waitMs == 0) {
        waitMs_ = 0;
        actions.push_back(idleAction::stop);
      } else if (waitMs != waitMs_) {
        // An unchanged wait yields no action, so the spell being counted goes on. A new one drops
        // away_, since that was reached under the old wait.
        waitMs_ = waitMs;
        away_ = false;
        actions.push_back(idleAction::rearm);
      }
      break;
  }
  return actions;
}

std::uint32_t idleWaitMs(std::int64_t minutes, std::optional<std::uint32_t> givenSeconds) {
  if (givenSeconds) return *givenSeconds * 1000u;
  // Clamped before the multiplication, so the product fits 32 bits: at most 120 * 60,000 =
  // 7,200,000. A negative count becomes 0, which is off.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(minutes, 0, longestIdleMinutes) * 60'000);
}

std::int64_t idleMinutes(const settings& saved, const idleCommand& command) {
  if (command.Minutes.empty()) return saved.Idle;
  return withFlags(saved, {{"idle-minutes", command.Minutes}}).Idle;
}

namespace {

inline constexpr std::uint32_t longestGivenSeconds = 2 * 60 * 60;

std::optional<std::uint32_t> readSeconds(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > longestGivenSeconds) return std::nullopt;
  return value;
}

// "-idle", "--idle" and "--idle=..." all name the option "idle".
std::string_view optionName(std::string_view arg, std::optional<std::string_view>& inlineValue) {
  if (arg.size() < 2 || arg[0] != '-') return {};
  arg.remove_prefix(arg[1] == '-' ? 2 : 1);
  const auto equals = arg.find('=');
  if (equals != std::string_view::npos) inlineValue = arg.substr(equals + 1);
  return arg.substr(0, equals);
}

}  // namespace

idleCommand readIdleCommand(const std::vector<std::string>& args) {
  idleCommand command;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::optional<std::string_view> value;
    const std::string_view name = optionName(args[i], value);
    if (name == "idle") {
      command.Asked = true;
    } else if (name == "idle-seconds") {
      if (!value && i + 1 < args.size()) value = args[++i];
      command.WaitSeconds = value ? readSeconds(*value) : std::nullopt;
      // Readable is not set back, so one bad value marks the command even if a later
      // --idle-seconds is good; a missing value counts as bad.
      if (!command.WaitSeconds) command.Readable = false;
    } else if (name == "idle-minutes") {
      if (!value && i + 1 < args.size()) value = args[++i];
      if (value) command.Minutes.emplace_back(*value);
    }
  }
  return command;
}

}  // namespace tetsumado
