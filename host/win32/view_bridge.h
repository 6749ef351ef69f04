#pragma once
// The host's three uses of a web view, kept apart from the WebView2 layer so that the host builds
// (with black windows) where that layer is absent.
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform.h"

namespace tetsumado::win32 {

// Starts the window's view and returns at once; told hears, once and from the message loop, how
// its creation ended (ready, noEngine or failed with the error code).
void openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback, viewCallback told);
// Opens the view's page again, if the window has a view with a controller.
void reloadViewIn(HWND window);
// Gives the window's view up for good: closed now, or as it arrives.
void closeViewIn(HWND window);
// For WM_SIZE: the view, if the window has one with a controller, follows the client area.
void fitView(HWND window);
// Keyboard focus into the view, if the window has one with a controller.
void focusViewIn(HWND window);
// Whether anyone can see the window's view; the runtime lets an unseen view rest.
void showViewTo(HWND window, bool seen);
// Before openView: the window is a dialog, whose page takes none of the browser's own keys.
void keepBrowserKeysFrom(HWND window);
// What becomes of a view whose browser process ended: it is being made again, then made again (ready
// once more), or given up on, as is a view whose processes kept ending (the window has no view any
// more).
enum class viewRecovery { makingAgain, madeAgain, gaveUp };
// Hears of each such step, with the number of recent ends; from the message loop.
void whenViewRecovers(std::function<void(HWND window, viewRecovery step, int ends)> hear);

}  // namespace tetsumado::win32
