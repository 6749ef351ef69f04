#pragma once
// What the session says keeps the show back, read where each desktop publishes it and followed by
// its change signals: logind's LockedHint, GNOME's and freedesktop's screen-saver state, GNOME's
// session manager's idle inhibit, and on X11 a full-screen window with the focus.
#include <functional>
#include <memory>

#include "idle_start.h"

namespace tetsumado::gtk {

class blockWatch {
 public:
  virtual ~blockWatch() = default;
  virtual idleBlocks now() = 0;
};

// changed runs on the main context whenever one of the readings may have changed.
std::unique_ptr<blockWatch> watchBlocks(std::function<void()> changed);

}  // namespace tetsumado::gtk
