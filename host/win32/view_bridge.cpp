#include "view_bridge.h"

#include <cstdio>

#include "event_log.h"

#ifdef TETSUMADO_WEBVIEW2
#include "runtime_loader.h"
#include "web_view.h"
#endif

namespace tetsumado::win32 {

#ifdef TETSUMADO_WEBVIEW2

namespace {

// Once per process: which runtime the views come from, and every line the layer reports.
void logRuntimeOnce(const std::filesystem::path& userDataFolder) {
  static const bool logged = [&] {
    webview2::setDiagnosticSink([](const std::string& line) { logEvent(line); });
    for (const std::string& line : webview2::runtimeReport(userDataFolder.wstring())) logEvent(line);
    return true;
  }();
  (void)logged;
}

}  // namespace

bool openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback) {
  logRuntimeOnce(userDataFolder);
  return webview2::newView(window, userDataFolder, address, std::move(callback)) != nullptr;
}

void fitView(HWND window) {
  if (const webview2::webView* view = webview2::findView(window); view && view->hasController())
    view->fitToClient();
}

void focusViewIn(HWND window) {
  if (const webview2::webView* view = webview2::findView(window); view && view->hasController())
    view->moveFocus();
}

void showViewTo(HWND window, bool seen) {
  if (const webview2::webView* view = webview2::findView(window); view && view->hasController())
    view->showToRuntime(seen);
}

#else

bool openView(HWND, const std::filesystem::path&, std::string_view, messageCallback) {
  std::fprintf(stderr, "tetsumado: this build has no WebView2 layer\n");
  logEvent("this build has no WebView2 layer");
  return false;
}
void fitView(HWND) {}
void focusViewIn(HWND) {}
void showViewTo(HWND, bool) {}

#endif

}  // namespace tetsumado::win32
