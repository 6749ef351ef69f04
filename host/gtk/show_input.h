#pragma once
// What the show's own windows see of the user, from GDK's events: the same on Wayland, where no
// client can ask where the pointer is, and on X11. Events arrive on the main thread; the readings
// may be taken from any thread.
#include <gtk/gtk.h>

#include <cstdint>

#include "geometry.h"

namespace tetsumado::gtk {

// Counts input on window, a show window over monitor (device pixels), from now on.
void watchShowWindow(GtkWidget* window, const rect& monitor);

// The pointer's path over the show windows (see pointerTrail): each window's coordinates plus its
// monitor's origin, every entry into a window a start.
point seenPointer();
// Grows with every key, button and wheel turn on a show window.
std::uint64_t seenInputCount();
// Blocks until the readings above may have changed since this last returned (for one caller).
void waitForSeenInput();

}  // namespace tetsumado::gtk
