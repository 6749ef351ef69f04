#pragma once
// What only X knows about a run as an XScreenSaver hack, handed to runHack as values.
#include "hack_arguments.h"
#include "modes.h"

namespace tetsumado::gtk {

// The window to draw into (the daemon's, or the root window for -root; none at a desk), the seed
// the daemon's processes share, and the command line's overrides. GDK's display must be open.
hackScene sceneFor(const hackLaunch& decision);

}  // namespace tetsumado::gtk
