#pragma once
// Opens a view and runs the thread's messages, as the host's loop would, until its creation has
// ended (within a minute).
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "web_view.h"

namespace tetsumado::webview2::testing {

// The view once it is ready, nullptr when it is not; outcome, when given, receives how the creation
// ended. A dialog's view is made as one.
inline webView* openAndWait(HWND window, const std::wstring& folder, std::string_view page,
                            messageCallback onMessage = {}, creationOutcome* outcome = nullptr,
                            bool dialog = false) {
  std::optional<creationOutcome> ended;
  webView* view = newView(window, {folder, std::string(page), std::move(onMessage),
                                   [&ended](const creationOutcome& made) { ended = made; }, dialog});
  const ULONGLONG deadline = GetTickCount64() + 60000;
  MSG message;
  while (!ended && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    while (!ended && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  if (!ended) return nullptr;
  if (outcome) *outcome = *ended;
  return ended->Ready ? view : nullptr;
}

}  // namespace tetsumado::webview2::testing
