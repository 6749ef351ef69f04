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

std::string utf8From(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(std::size_t(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// Once per process: which runtime the views come from, and every line the layer reports.
void logRuntimeOnce() {
  static const bool logged = [] {
    webview2::setDiagnosticSink([](const std::string& line) { logEvent(line); });
    if (const auto found = webview2::locateRuntime())
      logEvent("WebView2 runtime " + utf8From(found->Version) + " registered in " + found->Place +
               ", library " + utf8From(found->Library));
    else
      logEvent("no WebView2 runtime is registered");
    return true;
  }();
  (void)logged;
}

}  // namespace

bool openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback) {
  logRuntimeOnce();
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
  logEvent("this build has no WebView2 layer");
  return false;
}
void fitView(HWND) {}
void focusViewIn(HWND) {}
void showViewTo(HWND, bool) {}

#endif

}  // namespace tetsumado::win32
