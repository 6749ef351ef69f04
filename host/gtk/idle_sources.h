#pragma once
// The session's idle reports, each source on a connection of its own, each sleeping on the main
// context's events: the Wayland protocols (ext_idle_notifier_v1, org_kde_kwin_idle), GNOME's
// org.gnome.Mutter.IdleMonitor, and the X server's IDLETIME counter.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "idle_start.h"

namespace tetsumado::gtk {

// What a source reports, on the main context's thread.
struct idleReports {
  std::function<void()> Away;   // idle for the armed wait
  std::function<void()> Back;   // the first input after Away
  std::function<void()> Gone;   // its connection to the session ended
};

class idleReporter {
 public:
  virtual ~idleReporter() = default;
  // Counts a fresh spell of waitMs without input from now on, in place of the last one.
  virtual void arm(std::uint32_t waitMs) = 0;
};

// Each returns nothing when the session does not offer it; offered says so without keeping it.
std::unique_ptr<idleReporter> waylandIdle(idleSource protocol, idleReports reports);
std::unique_ptr<idleReporter> mutterIdle(idleReports reports);
std::unique_ptr<idleReporter> xIdle(idleReports reports);
bool offered(idleSource source);

// The session's bus, or nothing where the session has none; never one started for the asking
// (GLib would autolaunch a bus daemon of its own on an X display). The caller owns the reference.
GDBusConnection* sessionBus();

}  // namespace tetsumado::gtk
