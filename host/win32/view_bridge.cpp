#include "view_bridge.h"

#ifdef TETSUMADO_WEBVIEW2
#include "web_view.h"
#else
#include <cstdio>
#endif

namespace tetsumado::win32 {

#ifdef TETSUMADO_WEBVIEW2

bool openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback) {
  return webview2::newView(window, userDataFolder, address, std::move(callback)) != nullptr;
}

void fitView(HWND window) {
  if (const webview2::WebView* view = webview2::findView(window); view && view->hasController())
    view->fitToClient();
}

void focusViewIn(HWND window) {
  if (const webview2::WebView* view = webview2::findView(window); view && view->hasController())
    view->moveFocus();
}

void showViewTo(HWND window, bool seen) {
  if (const webview2::WebView* view = webview2::findView(window); view && view->hasController())
    view->showToRuntime(seen);
}

#else

bool openView(HWND, const std::filesystem::path&, std::string_view, messageCallback) {
  std::fprintf(stderr, "tetsumado: this build has no WebView2 layer\n");
  return false;
}
void fitView(HWND) {}
void focusViewIn(HWND) {}
void showViewTo(HWND, bool) {}

#endif

}  // namespace tetsumado::win32
