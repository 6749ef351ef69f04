#pragma once
// GNOME opens its Activities overview at login, and a window made while it is open is only a
// thumbnail there, out of reach of the keyboard and pointer: the show asks the shell to leave it,
// through the shell's own OverviewActive property (what its Activities button sets), which asks
// for no special rights.
namespace tetsumado::gtk {

// Once per process, without waiting: the shell's answer comes through the main loop. Nothing
// where no GNOME Shell is on the session bus.
void leaveDesktopOverview();

}  // namespace tetsumado::gtk
