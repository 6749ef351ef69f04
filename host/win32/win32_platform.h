#pragma once
// The Windows side of the platform seam: Win32 windows, monitors and input, WebView2 views.
#include "platform.h"

namespace tetsumado::win32 {

// The one platform of the process; it lives until the process ends.
platform& hostPlatform();

}  // namespace tetsumado::win32
