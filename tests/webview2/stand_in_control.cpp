// What the program test does inside the Wine prefix: register the stand-in runtime machine-wide
// where the program's loader looks ("register"), remove every registration ("forget"), close
// the program's host window the way its caption's close button would ("close"), tell every host
// window what Windows says when the displays power off, on or dim ("display 0|1|2"), or minimise
// and restore every host window ("minimise", "restore"), or end a web process of the stand-in
// runtime inside the program ("fail 0|1|… [TIMES]").
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "stand_in.h"

namespace {

int closeHostWindow() {
  // The window may still be on its way; give it a minute.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  for (;;) {
    if (const HWND window = FindWindowW(L"TetsumadoSaverWnd", nullptr)) {
      PostMessageW(window, WM_CLOSE, 0, 0);
      return 0;
    }
    if (GetTickCount64() > deadline) {
      std::cerr << "no host window appeared\n";
      return 1;
    }
    Sleep(50);
  }
}

std::vector<HWND> hostWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        wchar_t name[64] = {};
        if (GetClassNameW(window, name, 64) && std::wstring(name) == L"TetsumadoSaverWnd")
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The notification carries a pointer into the receiver's memory, as Windows' own does: the
// setting is written there first.
bool sendDisplayState(HWND window, DWORD state) {
  struct {
    GUID PowerSetting;
    DWORD DataLength;
    DWORD Data;
  } setting{
      {0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}}, sizeof(DWORD), state};
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return false;
  void* there = VirtualAllocEx(process, nullptr, sizeof setting, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  const bool written = there && WriteProcessMemory(process, there, &setting, sizeof setting, nullptr);
  CloseHandle(process);
  return written &&
         PostMessageW(window, WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(there));
}

int tellHostWindows(const char* command, const char* value) {
  const std::vector<HWND> windows = hostWindows();
  if (windows.empty()) {
    std::cerr << "no host window\n";
    return 1;
  }
  for (const HWND window : windows) {
    if (std::strcmp(command, "display") == 0) {
      if (!sendDisplayState(window, static_cast<DWORD>(std::strtoul(value, nullptr, 10)))) {
        std::cerr << "cannot send the display state\n";
        return 1;
      }
    } else {
      ShowWindow(window, std::strcmp(command, "minimise") == 0 ? SW_MINIMIZE : SW_RESTORE);
    }
  }
  return 0;
}

// The stand-in runtime inside the program ends one of its web processes ("fail KIND [TIMES]": 0 the
// browser process, 1 the page's renderer; see the stand-in), as a crash would, TIMES times in a row
// (once by default) without waiting in between.
int failProcess(const char* kind, const char* times) {
  const HWND tasks = FindWindowExW(HWND_MESSAGE, nullptr, L"StandInRuntimeTasks", nullptr);
  if (!tasks) {
    std::cerr << "no stand-in runtime is running\n";
    return 1;
  }
  const unsigned long count = times ? std::strtoul(times, nullptr, 10) : 1;
  for (unsigned long i = 0; i < count; ++i)
    if (!PostMessageW(tasks, WM_APP + 0x2B, static_cast<WPARAM>(std::strtoul(kind, nullptr, 10)), 0))
      return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tetsumado::webview2::testing;
  const char* command = argc > 1 ? argv[1] : "";
  try {
    if (std::strcmp(command, "register") == 0) {
      forgetAllRuntimes();
      registerRuntime(machine32, machineRuntimeFolder());
      return 0;
    }
    if (std::strcmp(command, "forget") == 0) {
      forgetAllRuntimes();
      return 0;
    }
    if (std::strcmp(command, "close") == 0) return closeHostWindow();
    if (std::strcmp(command, "fail") == 0 && argc > 2)
      return failProcess(argv[2], argc > 3 ? argv[3] : nullptr);
    if (std::strcmp(command, "display") == 0 && argc > 2) return tellHostWindows(command, argv[2]);
    if (std::strcmp(command, "minimise") == 0 || std::strcmp(command, "restore") == 0)
      return tellHostWindows(command, "");
  } catch (const std::exception& problem) {
    std::cerr << problem.what() << "\n";
    return 1;
  }
  std::cerr
      << "usage: stand_in_control register|forget|close|display 0|1|2|minimise|restore|fail KIND [TIMES]\n";
  return 2;
}
