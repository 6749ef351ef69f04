/*
 * Formats an HRESULT as fixed-width hex: E_FAIL gives "0x80004005", padded with zeros if short.
 */
#include "error_code.h"

#include <cstdio>

namespace tetsumado::win32 {

std::string errorCodeText(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

}  // namespace tetsumado::win32
