#pragma once
// The idle watch: a long-running mode with no window that runs the full show whenever the session
// has been idle for the chosen wait, and ends it when the session sees the user again.
#include "idle_seam.h"
#include "idle_start.h"
#include "storage.h"

namespace tetsumado {

// Returns the exit code: 0 when another watch holds the session, when the idle start is (or is
// turned) off, or when the session ends; 1 when the session offers no idle source.
int runIdleWatch(idleSession& session, storage& files, const idleCommand& command);

}  // namespace tetsumado
