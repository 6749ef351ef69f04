// A view's recovery from web processes that end. The page's renderer that ends is replaced by the
// runtime with an error page: the page is loaded again. A browser process that ends takes the
// whole view with it: the view is made again, as newView makes one. Ends that crowd together
// (process_failures.h) are given up on: the view is closed and the host's sink has the window say
// why. What follows an end runs from the thread's message loop, never inside the runtime's event.
#include <string>

#include "error_code.h"
#include "run_later.h"
#include "web_view_parts.h"

namespace tetsumado::webview2 {

namespace {

std::function<void(HWND, int)>& remakingSink() {
  static std::function<void(HWND, int)> sink;
  return sink;
}

std::function<void(HWND, recoveryOutcome, int)>& recoverySink() {
  static std::function<void(HWND, recoveryOutcome, int)> sink;
  return sink;
}

const char* processName(processFailedKind kind) {
  switch (kind) {
    case processFailedBrowserExited:
      return "browser process";
    case processFailedRenderExited:
    case processFailedRenderUnresponsive:
      return "renderer";
    case processFailedFrameRenderExited:
      return "renderer of a frame";
    case processFailedUtilityExited:
      return "utility process";
    case processFailedSandboxHelperExited:
      return "sandbox helper process";
    case processFailedGpuExited:
      return "GPU process";
    case processFailedPpapiPluginExited:
      return "plugin process";
    case processFailedPpapiBrokerExited:
      return "plugin broker process";
    default:
      return "process of an unknown kind";
  }
}

void giveUp(webView& view) {
  view.GivenUp = true;
  view.Remaking = false;
  view.close();
  if (recoverySink()) recoverySink()(view.Window, recoveryOutcome::gaveUp, view.Ends.recent());
}

// The old control goes, and the record is made anew from its first step, its attempts counted
// afresh; the outcome comes to remade.
void makeAgain(webView& view) {
  // From here on the old web view's reports are over.
  ++view.Generation;
  view.Remaking = true;
  dropControl(view);
  view.Failed = false;
  view.AttemptsBefore = view.Attempt;
  if (remakingSink()) remakingSink()(view.Window, view.Ends.recent());
  // The host may have given the view up on hearing of it.
  if (!view.Closed) startAttempt(&view);
}

void onProcessFailed(webView& view, processFailedKind kind) {
  if (view.GivenUp || view.Closed) return;
  const std::string what = std::string("the web view's ") + processName(kind) +
                           (kind == processFailedRenderUnresponsive ? " stopped responding" : " ended");
  if (kind != processFailedBrowserExited && kind != processFailedRenderExited &&
      kind != processFailedRenderUnresponsive) {
    // The page goes on; the runtime starts such a process again itself.
    diagnose(what);
    return;
  }
  const bool again = view.Ends.recover(GetTickCount64());
  const std::string count = " (" + std::to_string(view.Ends.recent()) + " within " +
                            std::to_string(processFailureSpanMs / 1000) + " s)";
  webView* failed = &view;
  if (!again) {
    view.GivenUp = true;
    diagnose(what + count + ": giving up, the window says why");
    win32::runSoon([failed] { giveUp(*failed); });
  } else if (kind == processFailedBrowserExited) {
    diagnose(what + count + ": making the view again");
    win32::runSoon([failed] { makeAgain(*failed); });
  } else {
    diagnose(what + count + ": loading the page again");
    win32::runSoon([failed] { failed->reloadView(); });
  }
}

class processFailed final : public handlerObject<processFailed, ICoreWebView2ProcessFailedEventHandler,
                                                 iidProcessFailedEventHandler> {
 public:
  processFailed(webView* view, int generation) : view_(view), generation_(generation) {}

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*,
                                   ICoreWebView2ProcessFailedEventArgs* args) noexcept override {
    // A view made again leaves its old web view behind; what that one reports is over.
    if (view_->Generation != generation_) return S_OK;
    processFailedKind kind = processFailedUnknownExited;
    if (!args || FAILED(args->get_ProcessFailedKind(&kind))) kind = processFailedUnknownExited;
    onProcessFailed(*view_, kind);
    return S_OK;
  }

 private:
  webView* view_;
  int generation_;
};

}  // namespace

void watchProcesses(webView& view) {
  auto* handler = new processFailed(&view, ++view.Generation);
  eventToken token{};
  const HRESULT added = view.CoreWebView->add_ProcessFailed(handler, &token);
  handler->Release();
  if (FAILED(added))
    diagnose("WebView2 will not say when the view's processes end (" + win32::errorCodeText(added) + ")");
}

// How the view's making again ended (from finish, like a first creation's outcome).
void remade(webView& view, const creationOutcome& outcome) {
  if (!outcome.Ready) {
    diagnose("WebView2 could not make the view again");
    giveUp(view);
    return;
  }
  view.Remaking = false;
  if (recoverySink()) recoverySink()(view.Window, recoveryOutcome::madeAgain, view.Ends.recent());
}

void setRemakingSink(std::function<void(HWND window, int ends)> sink) {
  remakingSink() = std::move(sink);
}

void setRecoverySink(std::function<void(HWND window, recoveryOutcome what, int ends)> sink) {
  recoverySink() = std::move(sink);
}

}  // namespace tetsumado::webview2
