#pragma once
// Work for the thread's own message loop, run from a later DispatchMessage on this thread; modal
// loops (a message box, say) run it too.
#include <functional>

namespace tetsumado::win32 {

// Runs task once at least the given time has passed (a timer: after whatever is posted by then).
void runLater(unsigned milliseconds, std::function<void()> task);
// Runs task in turn with the messages posted to this thread's windows, after those posted before.
void runSoon(std::function<void()> task);

}  // namespace tetsumado::win32
