#pragma once
// Whether the desktop itself has blanked every display, where it says so on the session bus:
// GNOME's display power (org.gnome.Mutter.DisplayConfig PowerSaveMode, anything but 0 is dark),
// and the desktop's own screen saver (org.gnome.ScreenSaver, org.freedesktop.ScreenSaver: active
// means its shield or blank is over everything). Each is read when its service appears and then
// followed by its change signals; nothing is polled.
namespace tetsumado::gtk {

// changed() (on the main thread) whenever displaysBlanked() may differ; once per process. No
// session bus, or none of the services, changes nothing.
void watchDesktopBlanking(void (*changed)());

bool displaysBlanked();

// Whether the session names a bus of its own (the variable, or the runtime folder's socket):
// asked first, since GIO would otherwise start a bus of its own through X11.
bool sessionBusOffered();

}  // namespace tetsumado::gtk
