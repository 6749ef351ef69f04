/*
 * Runs tasks later on the calling thread, through its message queue. runLater keeps the task in a
 * map under its timer's id until runDue takes it out; runSoon sends a heap copy through a message
 * to a hidden window, whose procedure runs it.
 */
#include "run_later.h"

#include <windows.h>

#include <map>
#include <memory>

namespace tetsumado::win32 {

namespace {

// Thread timers, by the id Windows gives each.
std::map<UINT_PTR, std::function<void()>>& waiting() {
  static std::map<UINT_PTR, std::function<void()>> tasks;
  return tasks;
}

void CALLBACK runDue(HWND, UINT, UINT_PTR id, DWORD) {
  // A Windows timer repeats, so it is stopped before the task can enter a modal loop and be run
  // again.
  KillTimer(nullptr, id);
  const auto found = waiting().find(id);
  if (found == waiting().end()) return;
  // The task leaves the map before it runs, because it may call runLater and change the map
  // itself.
  const std::function<void()> task = std::move(found->second);
  waiting().erase(found);
  task();
}

constexpr UINT runPosted = WM_APP + 0x52;

LRESULT CALLBACK postedProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != runPosted) return DefWindowProcW(window, message, wParam, lParam);
  // Takes back the ownership runSoon gave up when it posted.
  const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
  (*task)();
  return 0;
}

// A message-only window of the thread, made on first use.
HWND postedWindow() {
  static const HWND window = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = postedProcedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"TetsumadoPostedTasks";
    RegisterClassExW(&type);
    return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance,
                           nullptr);
  }();
  return window;
}

}  // namespace

void runSoon(std::function<void()> task) {
  auto* posted = new std::function<void()>(std::move(task));
  if (!PostMessageW(postedWindow(), runPosted, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void runLater(unsigned milliseconds, std::function<void()> task) {
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, runDue);
  if (id != 0) waiting()[id] = std::move(task);
}

}  // namespace tetsumado::win32
