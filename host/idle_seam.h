#pragma once
// The seam between the idle watch (host/app/idle_mode.h) and the session it watches (host/gtk):
// the session's idle reports and blocks, the show as a child process, the settings file's changes,
// and the one-watch-per-session lock. The watch opens no window and no web view.
//
// How to implement it
// - Everything runs on one thread. next() is the only call that waits, and it sleeps on the
//   session's own events (Wayland and X connections, D-Bus signals, the child's end, the settings
//   file's change): nothing is polled.
// - A source is given once through useSource, before the first watchIdle; watchIdle replaces the
//   spell being counted with a fresh one of waitMs of no input, counted from the call, and from then
//   on the session reports away once per spell and back at the first input after it, for as long
//   as it runs (the backend re-arms whatever its source needs in between).
// - The blocks are what the session says now; a change comes as blocksChanged. A desktop that cannot
//   tell one of them leaves it false.
// - startShow runs the ordinary full show as a child process; its end comes as showEnded. endShow
//   asks the running child to end (SIGTERM); nothing when none runs.
// - sessionEnded comes when the session's connection goes (the desktop logged out) or the watch is
//   told to end (SIGTERM, SIGINT, SIGHUP): the watch ends its show, if one runs, and returns.
#include <cstdint>
#include <vector>

#include "idle_start.h"

namespace tetsumado {

struct sessionNews {
  enum class kind { away, back, blocksChanged, showEnded, settingsChanged, sessionEnded };
  kind Kind = kind::away;
  int ShowCode = 0;  // showEnded: the child's exit code, or 128 + the signal that ended it
};

class idleSession {
 public:
  virtual ~idleSession() = default;

  // Takes the session's one watch; false when another watch already holds it.
  virtual bool claimWatch() = 0;
  // Connects to the session and says which sources it offers, in any order; empty when none.
  virtual std::vector<idleSource> offeredSources() = 0;
  virtual void useSource(idleSource source) = 0;
  virtual void watchIdle(std::uint32_t waitMs) = 0;
  virtual idleBlocks blocks() = 0;
  // Sleeps until the next news.
  virtual sessionNews next() = 0;

  virtual void startShow() = 0;
  virtual void endShow() = 0;
};

}  // namespace tetsumado
