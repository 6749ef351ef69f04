#pragma once
// Lets a window's web view rest while nobody can see it: when the window is fully covered by
// other windows, the X server's DPMS has powered the monitors down, a Wayland compositor has
// powered down the window's output, the desktop says it has blanked the displays (GNOME's power
// saving, the desktop's own screen saver), or the compositor has stopped drawing the window.
// (An unmapped window's view rests by itself: WebKit hides the page of a view that is not mapped.)
#include <gtk/gtk.h>

namespace tetsumado::gtk {

void restWhileUnseen(GtkWidget* window, GtkWidget* view);

}  // namespace tetsumado::gtk
