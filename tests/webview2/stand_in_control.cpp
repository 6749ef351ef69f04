// What the program test does inside the Wine prefix: register the stand-in runtime machine-wide
// where the program's loader looks ("register"), name it only by the BrowserExecutableFolder
// policy of the program file given ("policy-folder Tetsumado.scr"), run a program on another
// desktop until its log says something ("on-desktop DESKTOP LOG TEXT PROGRAM ARGUMENTS..."), remove
// every registration and policy ("forget"), close
// the program's host window the way its caption's close button would ("close"), tell every host
// window what Windows says when the session's displays power off, on or dim ("display 0|1|2") or
// when the console's do ("console-display 0|1|2"), minimise and restore every host window
// ("minimise", "restore"), or end a web process of the stand-in runtime inside the program
// ("fail 0|1|… [TIMES]").
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "runtime_loader.h"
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

// The display settings a host window may hear of: the session's display status, and the
// console's display state, which the host leaves alone.
constexpr GUID sessionDisplayStatus = {
    0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};
constexpr GUID consoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

// The notification carries a pointer into the receiver's memory, as Windows' own does: the
// setting is written there first.
bool sendDisplayState(HWND window, const GUID& which, DWORD state) {
  struct {
    GUID PowerSetting;
    DWORD DataLength;
    DWORD Data;
  } setting{which, sizeof(DWORD), state};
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
    const bool console = std::strcmp(command, "console-display") == 0;
    if (console || std::strcmp(command, "display") == 0) {
      if (!sendDisplayState(window, console ? consoleDisplayState : sessionDisplayStatus,
                            static_cast<DWORD>(std::strtoul(value, nullptr, 10)))) {
        std::cerr << "cannot send the display state\n";
        return 1;
      }
    } else {
      ShowWindow(window, std::strcmp(command, "minimise") == 0 ? SW_MINIMIZE : SW_RESTORE);
    }
  }
  return 0;
}

// Starts a program on another desktop of the window station, the way Windows starts the sign-in
// screen's screen saver on "Winlogon", and ends it once its log holds a line with the text given
// (or it ended, or two minutes passed). The windows of another desktop are out of this desktop's
// reach, so the log is how the test sees them.
int runOnDesktop(const std::string& desktop, const std::string& logFile, const std::string& awaited,
                 const std::string& commandLine) {
  const std::wstring desktopName(desktop.begin(), desktop.end());
  const HDESK made = CreateDesktopW(desktopName.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  std::wstring station = L"WinSta0\\" + desktopName;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.lpDesktop = station.data();
  PROCESS_INFORMATION started{};
  std::wstring line(commandLine.begin(), commandLine.end());
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &started)) {
    std::cerr << "cannot start " << commandLine << " on " << desktop << "\n";
    return 1;
  }
  const ULONGLONG deadline = GetTickCount64() + 120000;
  bool seen = false;
  while (!seen && GetTickCount64() < deadline && WaitForSingleObject(started.hProcess, 50) == WAIT_TIMEOUT) {
    const HANDLE file =
        CreateFileA(logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    std::string text(1 << 20, '\0');
    DWORD read = 0;
    ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
    CloseHandle(file);
    seen = text.substr(0, read).find(awaited) != std::string::npos;
  }
  TerminateProcess(started.hProcess, 0);
  WaitForSingleObject(started.hProcess, 10000);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  if (made) CloseDesktop(made);
  if (!seen) std::cerr << "no line with \"" << awaited << "\" in " << logFile << "\n";
  return seen ? 0 : 1;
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
    if (std::strcmp(command, "policy-folder") == 0) {
      // Only a policy names a runtime: a fixed-version one, for the program file given.
      forgetAllRuntimes();
      if (argc < 3) return 2;
      const std::string program = argv[2];
      setPolicy(HKEY_LOCAL_MACHINE, tetsumado::webview2::browserFolderPolicy,
                std::wstring(program.begin(), program.end()), machineRuntimeFolder());
      return 0;
    }
    if (std::strcmp(command, "on-desktop") == 0 && argc > 5) {
      std::string commandLine;
      for (int i = 5; i < argc; ++i) commandLine += (i > 5 ? " \"" : "\"") + std::string(argv[i]) + "\"";
      return runOnDesktop(argv[2], argv[3], argv[4], commandLine);
    }
    if (std::strcmp(command, "forget") == 0) {
      forgetAllRuntimes();
      return 0;
    }
    if (std::strcmp(command, "close") == 0) return closeHostWindow();
    if (std::strcmp(command, "fail") == 0 && argc > 2)
      return failProcess(argv[2], argc > 3 ? argv[3] : nullptr);
    if ((std::strcmp(command, "display") == 0 || std::strcmp(command, "console-display") == 0) && argc > 2)
      return tellHostWindows(command, argv[2]);
    if (std::strcmp(command, "minimise") == 0 || std::strcmp(command, "restore") == 0)
      return tellHostWindows(command, "");
  } catch (const std::exception& problem) {
    std::cerr << problem.what() << "\n";
    return 1;
  }
  std::cerr
      << "usage: stand_in_control register|forget|close|display 0|1|2|console-display "
         "0|1|2|minimise|restore|fail KIND [TIMES]|policy-folder PROGRAM|on-desktop DESKTOP LOG TEXT PROGRAM "
         "ARGUMENTS...\n";
  return 2;
}
