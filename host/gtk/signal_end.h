#pragma once
// How a signal ends the program: SIGTERM (what XScreenSaver sends every cycle, and swayidle's and
// every saver daemon's way to stop a saver), SIGINT and SIGHUP end it at once with code 0, after
// the log's closing line and with the pages' fallback folder gone. The handler does only what is
// safe in one: open(2), write(2) and unlink(2) of paths and a line composed in fixed buffers from
// what was taken down ahead.
namespace tetsumado::gtk {

// Before the log starts; once per process.
void endOnSignals();

}  // namespace tetsumado::gtk
