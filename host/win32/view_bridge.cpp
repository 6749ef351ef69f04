/*
 * Joins the host's windows to the WebView2 layer, or stands in for it when TETSUMADO_WEBVIEW2 is
 * not defined. Calls name a window, and the layer's findView gives its view, if there is one; the
 * layer's outcomes are turned into the host's viewEvent and viewRecovery. In the build without the
 * layer, openView reports noEngine and the other functions do nothing.
 */
#include "view_bridge.h"

#include <cstdio>

#include "event_log.h"

#ifdef TETSUMADO_WEBVIEW2
#include "error_code.h"
#include "runtime_loader.h"
#include "web_view.h"
#endif

namespace tetsumado::win32 {

#ifdef TETSUMADO_WEBVIEW2

namespace {

// Once per process: which runtime the views come from, and every line the layer reports.
void logRuntimeOnce(const std::filesystem::path& userDataFolder) {
  // The static's initializer runs at the first call only, so the report names the first view's
  // folder. It also sets the diagnostic sink before the first view is made, so that lines from its
  // creation reach the log.
  static const bool logged = [&] {
    webview2::setDiagnosticSink([](const std::string& line) { logEvent(line); });
    for (const std::string& line : webview2::runtimeReport(userDataFolder.wstring())) logEvent(line);
    return true;
  }();
  (void)logged;
}

}  // namespace

void openView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
              messageCallback callback, viewCallback told) {
  logRuntimeOnce(userDataFolder);
  webview2::newView(window, userDataFolder, address, std::move(callback),
                    [told = std::move(told)](const webview2::creationOutcome& outcome) {
                      // Ready is tested first, then NoRuntime; only what remains is a failure
                      // whose code is worth showing.
                      if (outcome.Ready)
                        told({viewEvent::ready, ""});
                      else if (outcome.NoRuntime)
                        told({viewEvent::noEngine, ""});
                      else
                        told({viewEvent::failed, errorCodeText(outcome.Error)});
                    });
}

// A view exists before its controller does, as creation ends later; until then there is nothing to
// reload.
void reloadViewIn(HWND window) {
  if (const webview2::webView* view = webview2::findView(window); view && view->hasController())
    view->reload();
}

// Unlike its neighbours this does not ask for a controller: a view still being created must be
// given up too.
void closeViewIn(HWND window) {
  if (webview2::webView* view = webview2::findView(window)) view->close();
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

// The layer reports the start and the end of a recovery through two sinks; both keep a copy of
// hear, so the caller sees one sequence of steps. An outcome other than gaveUp counts as
// madeAgain.
void whenViewRecovers(std::function<void(HWND window, viewRecovery step, int ends)> hear) {
  webview2::setRemakingSink([hear](HWND window, int ends) { hear(window, viewRecovery::makingAgain, ends); });
  webview2::setRecoverySink([hear](HWND window, webview2::recoveryOutcome what, int ends) {
    hear(window, what == webview2::recoveryOutcome::gaveUp ? viewRecovery::gaveUp : viewRecovery::madeAgain,
         ends);
  });
}

#else

void openView(HWND, const std::filesystem::path&, std::string_view, messageCallback, viewCallback told) {
  std::fprintf(stderr, "tetsumado: this build has no WebView2 layer\n");
  logEvent("this build has no WebView2 layer");
  told({viewEvent::noEngine, ""});
}
void reloadViewIn(HWND) {}
void closeViewIn(HWND) {}
void fitView(HWND) {}
void focusViewIn(HWND) {}
void showViewTo(HWND, bool) {}
void keepBrowserKeysFrom(HWND) {}
void whenViewRecovers(std::function<void(HWND, viewRecovery, int)>) {}

#endif

}  // namespace tetsumado::win32
