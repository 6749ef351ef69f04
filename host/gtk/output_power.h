#pragma once
// Whether a Wayland compositor has powered an output down, where it tells: wlroots compositors
// (sway, river, labwc, ...) through their output power protocol, read on request; KWin through its
// own DPMS protocol, which tells every change by itself (changed alone is called there, never
// ready). Nothing is read on X11 or where the compositor has neither: every output counts as
// powered there.
#include <gtk/gtk.h>

namespace tetsumado::gtk {

// Looks for the protocol on GDK's own connection; once found, ready is called (on the main
// thread, as every callback here). Where it is missing, one line goes to the log. Once per process.
void watchOutputPower(void (*ready)(), void (*changed)());

// Asks for every monitor's power once; changed is called when an answer differs from the last.
void readOutputPower();

// Whether the output showing monitor is powered (true where nothing was read).
bool outputPowered(GdkMonitor* monitor);

}  // namespace tetsumado::gtk
