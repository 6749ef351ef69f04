#pragma once
// Facts read straight from the X server on connections of our own, so that the watcher threads
// never touch GDK's connection.
#include <cstdint>
#include <functional>
#include <vector>

#include "geometry.h"

namespace tetsumado::gtk {

// Must run before any other Xlib or GDK call: the watchers use Xlib from their own threads.
void prepareThreads();

// After GDK has opened its display: errors on our own connections (a window that has gone away)
// are expected answers there, not faults; GDK keeps handling its own.
void quietOwnConnectionErrors();

// The RandR 1.5 monitor list, monitors the user defined without an output included; a monitor
// that wholly contains another listed one (the automatic monitor of a split output) is left out.
// Empty when the server has no RandR 1.5.
std::vector<rect> randrMonitors();

// Watches a window that belongs to someone else, on a thread of its own. gone() runs on that
// thread when the window no longer exists; resized(width, height) when its size changes.
void watchForeignWindow(std::uint64_t window, std::function<void()> gone,
                        std::function<void(int, int)> resized);

// Whether the id names a window now, and its size (0 × 0 when it does not).
bool foreignWindowSize(std::uint64_t window, int& width, int& height);

// The window's outer rectangle in root coordinates.
bool foreignWindowRect(std::uint64_t window, rect& outer);

}  // namespace tetsumado::gtk
