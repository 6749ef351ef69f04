#pragma once
// Work for the thread's own message loop: a task run once, from a later DispatchMessage on this
// thread, when at least the given time has passed. Modal loops (a message box, say) run it too.
#include <functional>

namespace tetsumado::win32 {

void runLater(unsigned milliseconds, std::function<void()> task);

}  // namespace tetsumado::win32
