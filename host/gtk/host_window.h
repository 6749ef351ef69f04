#pragma once
// The host's windows on Wayland and X11: one over each monitor in the show, one inside a window
// someone else owns (the preview, an XScreenSaver window), the settings dialog, and a plain window.
#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "x_session.h"

namespace tetsumado::gtk {

// Whether GDK speaks to an X server (a real one or XWayland) rather than a Wayland compositor.
// Nothing of X is touched otherwise.
bool onX();

// Black until the web view paints; closing it ends the process through onClose.
void paintBlack(GtkWidget* window);

// Undecorated, above the others, exactly over the rectangle. Not shown yet.
GtkWidget* monitorWindow(const rect& monitor);

// A window drawn inside parent (an X window id), filling width × height from its top-left.
// Override-redirect before its first map and without frame sync: the parent's window manager,
// if any, must not wait for frames it will never be told about.
GtkWidget* embeddedWindow(std::uint64_t parent, int width, int height);

// The settings dialog: captioned, fixed size, at x, y, transient for owner when there is one.
GtkWidget* dialogWindow(int x, int y, int width, int height, const std::string& title, std::uint64_t owner);

// An ordinary resizable window for watching the show at a desk, no larger than the primary
// monitor's work area.
GtkWidget* deskWindow(int width, int height, const std::string& title);

// Puts text (lines apart with \n) centred in the window in place of whatever it held (its web
// view), light on black like the pages.
void showReasonIn(GtkWidget* window, const std::string& text);

// A message dialog over parent (may be null) with title and text; with askToOpen, Yes and No
// buttons. Returns once it is answered or closed: whether the answer was Yes. Not modal, so the
// window under it still takes its close button.
bool runNotice(GtkWidget* parent, const std::string& title, const std::string& text, bool askToOpen);

// Hides the pointer over the window and everything inside it, now and whenever it is realized.
void hidePointer(GtkWidget* widget);

// The system DPI as GTK reports it for the default screen, in device pixels (96 when unknown).
unsigned systemDpi();

// GTK's window scale: device pixels per logical pixel of a GtkWindow, the primary monitor's.
int windowScale();

// GDK measures monitors and places windows in logical pixels; the host's rectangles are in device
// pixels. Every conversion between the two goes through these, at windowScale().
rect toDevicePixels(const GdkRectangle& logical);
GdkRectangle toLogicalPixels(const rect& device);

// The work area of the monitor that holds the point (device pixels). On Wayland, where GDK tells
// only the whole monitor, no larger than what the compositor gives a maximized window.
rect workAreaAt(int x, int y);

}  // namespace tetsumado::gtk
