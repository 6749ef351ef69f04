#include "run_later.h"

#include <windows.h>

#include <map>

namespace tetsumado::win32 {

namespace {

// Thread timers, by the id Windows gives each.
std::map<UINT_PTR, std::function<void()>>& waiting() {
  static std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}

void CALLBACK runDue(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  const auto found = waiting().find(id);
  if (found == waiting().end()) return;
  const std::function<void()> task = std::move(found->second);
  waiting().erase(found);
  task();
}

}  // namespace

void runLater(unsigned milliseconds, std::function<void()> task) {
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, runDue);
  if (id != 0) waiting()[id] = std::move(task);
}

}  // namespace tetsumado::win32
