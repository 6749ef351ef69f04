#pragma once
// A Windows error code (an HRESULT, or a Win32 error made into one) as the log and the messages
// write it.
#include <windows.h>

#include <string>

namespace tetsumado::win32 {

// Eight upper-case hex digits after 0x, the way Microsoft's documentation lists the codes.
std::string errorCodeText(HRESULT code);

}  // namespace tetsumado::win32
