#pragma once
// When the show starts by itself: which of the session's idle sources to ask, what the watch does on
// each thing the session tells it, and the wait it was asked for.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "settings.h"

namespace tetsumado {

// Where a session says that the user has gone, in the order they are asked: the newer Wayland
// protocol, KWin's older one (also wlroots up to 0.16), GNOME's D-Bus monitor, the X server's counter.
enum class idleSource { waylandIdleNotify, kdeIdle, mutterIdleMonitor, xIdleCounter };
inline constexpr idleSource idleSourceOrder[] = {idleSource::waylandIdleNotify, idleSource::kdeIdle,
                                                 idleSource::mutterIdleMonitor, idleSource::xIdleCounter};

// The name the log gives a source.
std::string_view idleSourceName(idleSource source);
// The first source of idleSourceOrder that the session offers; nothing when it offers none.
std::optional<idleSource> pickIdleSource(std::span<const idleSource> offered);

// What keeps the show from starting though the user has gone.
struct idleBlocks {
  bool Inhibited = false;           // a video or a presentation asked the session to stay awake
  bool Locked = false;              // the session is locked: its lock screen owns the displays
  bool FullscreenFocused = false;   // another program's full-screen window has the focus

  bool any() const { return Inhibited || Locked || FullscreenFocused; }
  bool operator==(const idleBlocks&) const = default;
};
// "none", or the blocks by name ("inhibited, locked").
std::string describeBlocks(const idleBlocks& blocks);

// What the session, the show or the settings file told the watch.
enum class idleNews {
  away,             // the session has been idle for the wait
  back,             // the session saw input again
  blocksChanged,    // a block began or lifted (the new blocks come with it)
  showEnded,        // the show's process ended
  waitChanged,      // the settings file changed (the new wait comes with it; 0: turned off)
};

// What the watch does about it.
enum class idleAction {
  startShow,   // run the full show
  endShow,     // ask the running show to end
  rearm,       // count a fresh idle spell of the (new) wait from now
  stop,        // end the watch: idle start was turned off
};

// The watch's state: whether the user is away, whether a show runs, and what blocks it.
class idleWatch {
 public:
  // waitMs 0 means the idle start is off.
  explicit idleWatch(std::uint32_t waitMs) : waitMs_(waitMs) {}

  // What to do, in order. blocks is read with blocksChanged, waitMs with waitChanged.
  std::vector<idleAction> on(idleNews news, const idleBlocks& blocks = {}, std::uint32_t waitMs = 0);

  bool showRunning() const { return showRunning_; }
  std::uint32_t waitMs() const { return waitMs_; }

 private:
  bool mayStart() const;

  std::uint32_t waitMs_;
  bool away_ = false;
  bool showRunning_ = false;
  bool endAsked_ = false;
  idleBlocks blocks_;
};

// The longest idle start the settings offer, in minutes.
inline constexpr std::int64_t longestIdleMinutes = 120;

// The wait in milliseconds: the command line's seconds when given (tests and impatient users),
// else the minutes (saved, or the command line's over them); 0 when off.
std::uint32_t idleWaitMs(std::int64_t minutes, std::optional<std::uint32_t> givenSeconds);

// What --idle was asked on the command line.
struct idleCommand {
  bool Asked = false;                          // --idle is there
  std::optional<std::uint32_t> WaitSeconds{};  // --idle-seconds N (1 to 7200)
  bool Readable = true;                        // false: a --idle-seconds value that is no such number
  std::vector<std::string> Minutes{};          // each --idle-minutes text, in order (withFlags reads them)

  bool operator==(const idleCommand&) const = default;
};
// args are the arguments after the program name; one or two dashes, "--idle-seconds=N" or "N" next.
idleCommand readIdleCommand(const std::vector<std::string>& args);
// The minutes to wait: the saved settings with the command line's --idle-minutes over them.
std::int64_t idleMinutes(const settings& saved, const idleCommand& command);

}  // namespace tetsumado
