// What the program test does inside the Wine prefix: register the stand-in runtime machine-wide
// where the program's loader looks ("register"), remove every registration ("forget"), or close
// the program's host window the way its caption's close button would ("close").
#include <cstring>
#include <exception>
#include <iostream>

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
  } catch (const std::exception& problem) {
    std::cerr << problem.what() << "\n";
    return 1;
  }
  std::cerr << "usage: stand_in_control register|forget|close\n";
  return 2;
}
