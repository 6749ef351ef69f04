#include "web_view.h"

#include <cstdio>
#include <cwchar>
#include <optional>

#include "document_address.h"
#include "error_code.h"
#include "interfaces.h"
#include "run_later.h"
#include "runtime_loader.h"
#include "text_conversion.h"
#include "web_view_parts.h"

namespace tetsumado::webview2 {

namespace {

// The window's own property names its view's record.
constexpr wchar_t viewProperty[] = L"TetsumadoWebView";

std::function<void(const std::string&)>& diagnosticSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void diagnose(const std::string& line) {
  std::fprintf(stderr, "tetsumado: %s\n", line.c_str());
  std::fflush(stderr);
  if (diagnosticSink()) diagnosticSink()(line);
}

namespace {

// For the log only: how each attempt went.
void note(const std::string& line) {
  if (diagnosticSink()) diagnosticSink()(line);
}

unsigned long long stepMs(const webView& view) {
  return GetTickCount64() - view.StepStarted;
}

// This creation's attempts: a view made again counts afresh.
int attemptOfCreation(const webView& view) {
  return view.Attempt - view.AttemptsBefore;
}

std::string attemptName(const webView& view) {
  return "WebView2 attempt " + std::to_string(attemptOfCreation(view)) + " of " +
         std::to_string(creationAttempts);
}

void applyDialogSettings(const webView& view, ICoreWebView2Settings* settings);

// The outcome reaches the host from the message loop, outside the runtime's handlers: the host may
// show a notice, whose modal loop must not run inside one. A view made again reports to the
// recovery's sink instead.
void finish(webView* view, creationOutcome outcome) {
  win32::runSoon([view, outcome] {
    if (view->Closed) return;
    if (view->Remaking)
      remade(*view, outcome);
    else if (view->OnOutcome)
      view->OnOutcome(outcome);
  });
}

void dropEnvironment(webView* view) {
  if (view->Environment) view->Environment->Release();
  view->Environment = nullptr;
}

}  // namespace

// The control and all it holds go back to the runtime; the record stays.
void dropControl(webView& view) {
  if (view.Controller) {
    view.Controller->Close();
    view.Controller->Release();
  }
  if (view.CoreWebView) view.CoreWebView->Release();
  view.Controller = nullptr;
  view.CoreWebView = nullptr;
  view.Ready = false;
  dropEnvironment(&view);
}

namespace {

// One attempt failed at step (for the log); the next starts afresh after a rest, or, after the
// last, the view stays unmade with lastWords on standard error and its window says why (the
// host's part).
void attemptFailed(webView* view, const char* step, HRESULT error, const std::string& lastWords) {
  note(attemptName(*view) + ": " + step + " failed after " + std::to_string(stepMs(*view)) + " ms (" +
       win32::errorCodeText(error) + ")");
  dropEnvironment(view);
  if (view->Closed) return;
  if (attemptOfCreation(*view) < creationAttempts) {
    win32::runLater(creationRetryMs, [view] { startAttempt(view); });
    return;
  }
  diagnose(lastWords);
  view->Failed = true;
  finish(view, {false, false, error});
}

HRESULT failCreation(webView* view, const char* step, const char* what, HRESULT error) {
  attemptFailed(view, step, error,
                std::string("WebView2 could not ") + what + " (" + win32::errorCodeText(error) + ")");
  return S_OK;
}

// A string the runtime handed over, as UTF-8. Text with an unpaired surrogate has no UTF-8 form: it
// comes back empty, so a message or address is never read as something it did not say.
std::string runtimeText(LPCWSTR text) {
  return text ? win32::utf8From(text).value_or(std::string()) : std::string();
}

// A string the runtime allocated for us; freed with CoTaskMemFree as WebView2 requires.
struct taskString {
  LPWSTR Text = nullptr;
  ~taskString() { CoTaskMemFree(Text); }
};

class messageReceived final
    : public handlerObject<messageReceived, ICoreWebView2WebMessageReceivedEventHandler,
                           iidWebMessageReceivedEventHandler> {
 public:
  explicit messageReceived(webView* view) : view_(view) {}

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                   ICoreWebView2WebMessageReceivedEventArgs* args) noexcept override {
    if (!view_->OnMessage || !args) return S_OK;
    // Only the page we opened speaks for it; a document the view was led to is not trusted. The
    // runtime spells both addresses the same way, so the sender must be the view's top document
    // to the letter; that document must then be our page, however the runtime spelled its path.
    taskString source;
    taskString top;
    ICoreWebView2* view = sender ? sender : view_->CoreWebView;
    if (FAILED(args->get_Source(&source.Text)) || !view || FAILED(view->get_Source(&top.Text)) ||
        !source.Text || !top.Text || std::wcscmp(source.Text, top.Text) != 0 ||
        !sameDocument(runtimeText(top.Text), view_->Address))
      return S_OK;
    taskString text;
    const HRESULT isString = args->TryGetWebMessageAsString(&text.Text);
    view_->OnMessage(SUCCEEDED(isString) ? runtimeText(text.Text) : std::string());
    return S_OK;
  }

 private:
  webView* view_;
};

void configure(const webView& view);

class controllerCompleted final
    : public handlerObject<controllerCompleted, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           iidControllerCompletedHandler> {
 public:
  controllerCompleted(webView* view, int attempt) : view_(view), attempt_(attempt) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) noexcept override {
    if (view_->Attempt != attempt_) return S_OK;
    if (FAILED(errorCode))
      return failCreation(view_, "controller", "create the web view's controller", errorCode);
    if (!controller) return failCreation(view_, "controller", "create the web view's controller", E_POINTER);
    // A view the host gave up on while it was being made is not shown after all.
    if (view_->Closed) {
      controller->Close();
      return S_OK;
    }
    controller->AddRef();
    view_->Controller = controller;
    ICoreWebView2* core = nullptr;
    const HRESULT got = controller->get_CoreWebView2(&core);
    if (FAILED(got) || !core) {
      // A controller without its web view would only cover the window's reason.
      view_->Controller = nullptr;
      controller->Release();
      return failCreation(view_, "core web view", "hand over the core web view",
                          FAILED(got) ? got : E_POINTER);
    }
    note(attemptName(*view_) + ": controller ready in " + std::to_string(stepMs(*view_)) + " ms");
    view_->CoreWebView = core;
    auto* handler = new messageReceived(view_);
    eventToken token{};
    core->add_WebMessageReceived(handler, &token);
    handler->Release();
    watchProcesses(*view_);
    view_->Ready = true;
    // Told before the page is opened, so that the host hears of the view before anything the
    // page posts.
    finish(view_, {true, false, S_OK});
    configure(*view_);
    return S_OK;
  }

 private:
  webView* view_;
  int attempt_;
};

class environmentCompleted final
    : public handlerObject<environmentCompleted, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           iidEnvironmentCompletedHandler> {
 public:
  environmentCompleted(webView* view, int attempt) : view_(view), attempt_(attempt) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) noexcept override {
    if (view_->Attempt != attempt_ || view_->Closed) return S_OK;
    if (FAILED(errorCode)) return failCreation(view_, "environment", "create its environment", errorCode);
    if (!result) return failCreation(view_, "environment", "create its environment", E_POINTER);
    note(attemptName(*view_) + ": environment ready in " + std::to_string(stepMs(*view_)) + " ms");
    // Microsoft's loader hands on the environment interface it asks the runtime for, not the
    // pointer the runtime passes in; we stand in for that loader, so we ask the same way.
    ICoreWebView2Environment* environment = nullptr;
    if (FAILED(result->QueryInterface(iidEnvironment, reinterpret_cast<void**>(&environment))) ||
        !environment) {
      environment = result;
      environment->AddRef();
    }
    view_->Environment = environment;
    view_->StepStarted = GetTickCount64();
    auto* handler = new controllerCompleted(view_, attempt_);
    const HRESULT started = environment->CreateCoreWebView2Controller(view_->Window, handler);
    handler->Release();
    // No completion follows a refusal: the attempt ends here.
    if (FAILED(started))
      return failCreation(view_, "controller start", "start creating the web view's controller", started);
    return S_OK;
  }

 private:
  webView* view_;
  int attempt_;
};

// Microsoft's loader answers "not found" when no runtime is installed; nothing else will come of
// trying again.
constexpr HRESULT noRuntimeFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);

}  // namespace

void startAttempt(webView* view) {
  if (view->Closed) return;
  ++view->Attempt;
  view->StepStarted = GetTickCount64();
  auto* handler = new environmentCompleted(view, view->Attempt);
  const creationStart start = createEnvironment(view->UserDataFolder, handler);
  handler->Release();
  if (start.Result == noRuntimeFound) {
    diagnose(start.Problem);
    view->Failed = true;
    finish(view, {false, true, start.Result});
    return;
  }
  if (FAILED(start.Result)) attemptFailed(view, "environment start", start.Result, start.Problem);
}

namespace {

void configure(const webView& view) {
  const std::wstring address = win32::wideFrom(view.Address).value_or(std::wstring());
  ICoreWebView2Controller2* controller2 = nullptr;
  if (SUCCEEDED(view.Controller->QueryInterface(iidController2, reinterpret_cast<void**>(&controller2))) &&
      controller2) {
    controller2->put_DefaultBackgroundColor(color{255, 0, 0, 0});
    controller2->Release();
  }
  ICoreWebView2Settings* settings = nullptr;
  if (SUCCEEDED(view.CoreWebView->get_Settings(&settings)) && settings) {
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    applyDialogSettings(view, settings);
    settings->Release();
  }
  view.fitToClient();
  view.CoreWebView->Navigate(address.c_str());
}

// ---- the dialog's view

// A dialog's page is no browser tab: F5, Ctrl+P, Ctrl+F and the like do nothing there.
void applyDialogSettings(const webView& view, ICoreWebView2Settings* settings) {
  if (!view.Dialog) return;
  ICoreWebView2Settings3* settings3 = nullptr;
  if (FAILED(settings->QueryInterface(iidSettings3, reinterpret_cast<void**>(&settings3))) || !settings3) {
    diagnose("this WebView2 runtime cannot switch off the browser's keys in the dialog");
    return;
  }
  settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
  settings3->Release();
}

}  // namespace

void webView::fitToClient() const {
  if (!Controller) return;
  RECT client{};
  GetClientRect(Window, &client);
  Controller->put_Bounds(client);
}

void webView::focusView() const {
  if (Controller) Controller->MoveFocus(moveFocusProgrammatic);
}

void webView::showViewTo(bool seen) const {
  if (Controller) Controller->put_IsVisible(seen ? TRUE : FALSE);
}

void webView::reloadView() const {
  if (Controller && CoreWebView) CoreWebView->Reload();
}

void webView::close() {
  Closed = true;
  dropControl(*this);
}

webView* newView(HWND window, viewOptions wanted) {
  // Never destroyed: handlers keep the record for the life of the process.
  auto& view = *new webView;
  view.Window = window;
  view.UserDataFolder = wanted.UserDataFolder.wstring();
  view.Address = std::move(wanted.Address);
  view.OnMessage = std::move(wanted.OnMessage);
  view.OnOutcome = std::move(wanted.OnOutcome);
  view.Dialog = wanted.Dialog;
  SetPropW(window, viewProperty, &view);
  // Bytes that are not UTF-8 name no page of ours; nothing is opened in their place.
  if (!win32::wideFrom(view.Address)) {
    diagnose("the page address is not UTF-8 text");
    view.Failed = true;
    finish(&view, {false, false, E_INVALIDARG});
    return &view;
  }
  // From the loop: the caller's next steps (more windows, the input watcher) wait for nothing the
  // runtime does, not even a creation call that is slow to return.
  webView* made = &view;
  win32::runSoon([made] { startAttempt(made); });
  return &view;
}

void setDiagnosticSink(std::function<void(const std::string& line)> sink) {
  diagnosticSink() = std::move(sink);
}

webView* findView(HWND window) {
  return static_cast<webView*>(GetPropW(window, viewProperty));
}

}  // namespace tetsumado::webview2
