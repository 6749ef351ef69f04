#pragma once
// The show as an XScreenSaver hack: drawn into the window the daemon gives (or over the root
// window), or in a window of its own at a desk. The daemon owns input: this never ends on input,
// only when its window goes away or a signal ends the process.
#include "cars.h"
#include "gtk_platform.h"
#include "hack_arguments.h"
#include "modes.h"

namespace tetsumado::gtk {

void runHack(gtkPlatform& host, const hostPages& pages, const hackLaunch& decision);

// The cars of the panels in a window that covers exactly one monitor, as the full-screen show
// would give them; nothing for a window that is not one monitor. The middle cars come from
// order, which every process of one activation must share.
std::optional<monitorCars> shareOfWindow(const rect& window, const std::vector<rect>& monitors,
                                         const std::array<int, 9>& order);

}  // namespace tetsumado::gtk
