#pragma once
// The host's three uses of a web view, kept apart from the WebView2 layer so that the host builds
// (with black windows) where that layer is absent.
#include <windows.h>

#include <filesystem>
#include <functional>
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
// Before openView: the window is a dialog, whose page takes none of the browser's own keys.
void keepBrowserKeysFrom(HWND window);
// Hears of each view made again after its browser process ended (givenUp false) and each view
// whose processes kept ending (givenUp true: the window has no view any more), with the number of
// recent ends; from the message loop.
void whenViewRecovers(std::function<void(HWND window, bool givenUp, int ends)> hear);

}  // namespace tetsumado::win32
