/*
 * Looks up a DLL export by module name and by handle; failed lookups give null.
 */
#include "exported_function.h"

#include <gtest/gtest.h>

namespace tetsumado::win32 {
namespace {

using textLength = int(WINAPI*)(LPCWSTR);

TEST(ExportedFunction, FindsAnExportOrGivesNothing) {
  const auto found = exportedFunction<textLength>(L"kernel32.dll", "lstrlenW");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found(L"four"), 4);
  // Win32 processes already have kernel32.dll loaded, so this handle is not null.
  EXPECT_EQ(exportedFunction<textLength>(GetModuleHandleW(L"kernel32.dll"), "lstrlenW"), found);
  EXPECT_EQ(exportedFunction<textLength>(L"kernel32.dll", "NoSuchExport"), nullptr);
  EXPECT_EQ(exportedFunction<textLength>(L"no-such-module.dll", "lstrlenW"), nullptr);
  // The cast makes this a null handle, not a null name.
  EXPECT_EQ(exportedFunction<textLength>(HMODULE(nullptr), "lstrlenW"), nullptr);
}

}  // namespace
}  // namespace tetsumado::win32
