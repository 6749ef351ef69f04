/*
 * Checks that an HRESULT prints as 0x and eight zero-padded digits.
 */
#include "error_code.h"

#include <gtest/gtest.h>

namespace tetsumado::win32 {
namespace {

TEST(ErrorCodeText, WritesEightHexDigits) {
  EXPECT_EQ(errorCodeText(S_OK), "0x00000000");
  EXPECT_EQ(errorCodeText(E_FAIL), "0x80004005");
  // Error 193 is 0xC1, so this pins capitals.
  EXPECT_EQ(errorCodeText(HRESULT_FROM_WIN32(ERROR_BAD_EXE_FORMAT)), "0x800700C1");
}

}  // namespace
}  // namespace tetsumado::win32
