#pragma once
// The host's three uses of a web view, kept apart from the WebView2 layer so that the host builds
// (with black windows) where that layer is absent.
#include <windows.h>

#include <filesystem>
#include <string_view>

#include "platform.h"

namespace tetsumado::win32 {

// Returns once the view is ready (true) or has failed (false).
bool openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback);
// For WM_SIZE: the view, if the window has one with a controller, follows the client area.
void fitView(HWND window);
// Keyboard focus into the view, if the window has one with a controller.
void focusViewIn(HWND window);
// Whether anyone can see the window's view; the runtime lets an unseen view rest.
void showViewTo(HWND window, bool seen);

}  // namespace tetsumado::win32
