#include "view_bridge.h"

#include <cstdio>

#include "event_log.h"

#ifdef TETSUMADO_WEBVIEW2
#include "runtime_loader.h"
#include "text_conversion.h"
#include "web_view.h"
#endif

namespace tetsumado::win32 {

#ifdef TETSUMADO_WEBVIEW2

namespace {

// Registry text for the log; a name that is not valid UTF-16 is said to be so, not guessed at.
std::string loggedText(const std::wstring& text) {
  return utf8From(text).value_or("(not valid text)");
}

// Once per process: which runtime the views come from, and every line the layer reports.
void logRuntimeOnce() {
  static const bool logged = [] {
    webview2::setDiagnosticSink([](const std::string& line) { logEvent(line); });
    if (const auto found = webview2::locateRuntime())
      logEvent("WebView2 runtime " + loggedText(found->Version) + " registered in " + found->Place +
               ", library " + loggedText(found->Library));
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

void keepBrowserKeysFrom(HWND window) {
  webview2::withoutBrowserKeys(window);
}

void whenViewRecovers(std::function<void(HWND window, bool givenUp, int ends)> hear) {
  webview2::setRecoverySink([hear = std::move(hear)](HWND window, webview2::recoveryOutcome what, int ends) {
    hear(window, what == webview2::recoveryOutcome::gaveUp, ends);
  });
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
void keepBrowserKeysFrom(HWND) {}
void whenViewRecovers(std::function<void(HWND, bool, int)>) {}

#endif

}  // namespace tetsumado::win32
