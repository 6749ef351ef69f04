#pragma once
// The facts of host/core's session.h, read from Windows once per process.
#include "session.h"

namespace tetsumado::win32 {

const sessionFacts& currentSession();

// Whether WebView2 refuses to run where this process runs (see viewsRefusedIn).
refusedPlace refusedHere();

}  // namespace tetsumado::win32
