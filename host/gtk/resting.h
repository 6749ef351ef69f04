#pragma once
// Lets a window's web view rest while nobody can see it: when the window is fully covered by
// other windows, the X server's DPMS has powered the monitors down, or a Wayland compositor has
// powered down the window's output. (An unmapped window's view rests by itself: WebKit hides the
// page of a view that is not mapped.)
#include <gtk/gtk.h>

namespace tetsumado::gtk {

void restWhileUnseen(GtkWidget* window, GtkWidget* view);

}  // namespace tetsumado::gtk
