#pragma once
// Functions looked up at run time: ones only newer Windows versions have, and the entry point of a
// library loaded by hand.
#include <windows.h>

namespace tetsumado::win32 {

// The export named `name` of a loaded module, as the function type the caller knows it by;
// nullptr when the module or the export is missing.
template <typename function>
function exportedFunction(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  // Through void*: GetProcAddress's own function type has nothing to do with the export's.
  return reinterpret_cast<function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The same for a module the process has loaded already, by its file name ("user32.dll").
template <typename function>
function exportedFunction(const wchar_t* loadedModule, const char* name) {
  return exportedFunction<function>(GetModuleHandleW(loadedModule), name);
}

}  // namespace tetsumado::win32
