#include "web_view.h"

#include <cstdio>
#include <cwchar>
#include <deque>
#include <map>
#include <memory>

#include "document_address.h"
#include "interfaces.h"
#include "runtime_loader.h"

namespace tetsumado::webview2 {

namespace {

// The view table. Records live in the deque so that their addresses never change: handlers keep
// them for the life of the process.
std::deque<std::unique_ptr<WebView>>& records() {
  static std::deque<std::unique_ptr<WebView>> all;
  return all;
}

std::map<HWND, WebView*>& viewTable() {
  static std::map<HWND, WebView*> table;
  return table;
}

std::function<void(const std::string&)>& diagnosticSink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

void diagnose(const std::string& line) {
  std::fprintf(stderr, "tetsumado: %s\n", line.c_str());
  std::fflush(stderr);
  if (diagnosticSink()) diagnosticSink()(line);
}

std::string hex(HRESULT value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// WebView2 failed after accepting the creation: the view stays unmade and its window says why
// (the host's part); the wait for it ends.
HRESULT failCreation(WebView* view, const char* what, HRESULT error) {
  diagnose(std::string("WebView2 could not ") + what + " (" + hex(error) + ")");
  view->Failed = true;
  return S_OK;
}

// Text with an unpaired surrogate has no UTF-8 form: it comes back empty rather than with
// replacement characters, so a message or address is never read as something it did not say.
std::string utf8From(LPCWSTR text) {
  if (!text || !*text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating NUL
  return out;
}

std::wstring wideFrom(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

// A string the runtime allocated for us; freed with CoTaskMemFree as WebView2 requires.
struct taskString {
  LPWSTR text = nullptr;
  ~taskString() { CoTaskMemFree(text); }
};

// IUnknown for our handler objects: answers IUnknown and its own interface only, and deletes
// itself when the last reference goes.
template <typename Self, typename Interface, const IID& ownIid>
class handlerObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, iidUnknown) || IsEqualIID(iid, ownIid)) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  ULONG references_ = 1;
};

class messageReceived final
    : public handlerObject<messageReceived, ICoreWebView2WebMessageReceivedEventHandler,
                           iidWebMessageReceivedEventHandler> {
 public:
  explicit messageReceived(WebView* view) : view_(view) {}

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                   ICoreWebView2WebMessageReceivedEventArgs* args) noexcept override {
    if (!view_->OnMessage || !args) return S_OK;
    // Only the page we opened speaks for it; a document the view was led to is not trusted. The
    // runtime spells both addresses the same way, so the sender must be the view's top document
    // to the letter; that document must then be our page, however the runtime spelled its path.
    taskString source;
    taskString top;
    ICoreWebView2* view = sender ? sender : view_->CoreWebView;
    if (FAILED(args->get_Source(&source.text)) || !view || FAILED(view->get_Source(&top.text)) || !source.text ||
        !top.text || std::wcscmp(source.text, top.text) != 0 || !sameDocument(utf8From(top.text), view_->Address))
      return S_OK;
    taskString text;
    const HRESULT isString = args->TryGetWebMessageAsString(&text.text);
    view_->OnMessage(SUCCEEDED(isString) ? utf8From(text.text) : std::string());
    return S_OK;
  }

 private:
  WebView* view_;
};

class controllerCompleted final
    : public handlerObject<controllerCompleted, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                           iidControllerCompletedHandler> {
 public:
  explicit controllerCompleted(WebView* view) : view_(view) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Controller* controller) noexcept override {
    if (FAILED(errorCode)) return failCreation(view_, "create the web view's controller", errorCode);
    if (!controller) return failCreation(view_, "create the web view's controller", E_POINTER);
    controller->AddRef();
    view_->Controller = controller;
    ICoreWebView2* core = nullptr;
    const HRESULT got = controller->get_CoreWebView2(&core);
    if (FAILED(got) || !core) {
      // A controller without its web view would only cover the window's reason.
      view_->Controller = nullptr;
      controller->Release();
      return failCreation(view_, "hand over the core web view", FAILED(got) ? got : E_POINTER);
    }
    view_->CoreWebView = core;
    auto* handler = new messageReceived(view_);
    eventToken token{};
    core->add_WebMessageReceived(handler, &token);
    handler->Release();
    view_->Ready = true;
    return S_OK;
  }

 private:
  WebView* view_;
};

class environmentCompleted final
    : public handlerObject<environmentCompleted, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                           iidEnvironmentCompletedHandler> {
 public:
  explicit environmentCompleted(WebView* view) : view_(view) {}

  HRESULT STDMETHODCALLTYPE Invoke(HRESULT errorCode, ICoreWebView2Environment* result) noexcept override {
    if (FAILED(errorCode)) return failCreation(view_, "create its environment", errorCode);
    if (!result) return failCreation(view_, "create its environment", E_POINTER);
    // Microsoft's loader hands on the environment interface it asks the runtime for, not the
    // pointer the runtime passes in; we stand in for that loader, so we ask the same way.
    ICoreWebView2Environment* environment = nullptr;
    if (FAILED(result->QueryInterface(iidEnvironment, reinterpret_cast<void**>(&environment))) ||
        !environment) {
      environment = result;
      environment->AddRef();
    }
    view_->Environment = environment;
    auto* handler = new controllerCompleted(view_);
    const HRESULT started = environment->CreateCoreWebView2Controller(view_->Window, handler);
    handler->Release();
    // No completion follows a refusal, and the creation's wait would never end.
    if (FAILED(started)) return failCreation(view_, "start creating the web view's controller", started);
    return S_OK;
  }

 private:
  WebView* view_;
};

// The nested loop of newView: the runtime completes the creation from the thread's messages.
void waitUntilReady(const WebView& view) {
  MSG message;
  while (!view.Ready && !view.Failed) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      // The quit message belongs to the caller's loop as well.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (got == -1) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void configure(const WebView& view) {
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
    settings->Release();
  }
  view.fitToClient();
  view.CoreWebView->Navigate(wideFrom(view.Address).c_str());
}

}  // namespace

void WebView::fitToClient() const {
  if (!Controller) return;
  RECT client{};
  GetClientRect(Window, &client);
  Controller->put_Bounds(client);
}

void WebView::moveFocus() const {
  if (Controller) Controller->MoveFocus(moveFocusProgrammatic);
}

void WebView::showToRuntime(bool visible) const {
  if (Controller) Controller->put_IsVisible(visible ? TRUE : FALSE);
}

WebView* newView(HWND window, const std::filesystem::path& userDataFolder, std::string_view address,
                 MessageCallback onMessage) {
  auto& view = *records().emplace_back(std::make_unique<WebView>());
  view.Window = window;
  view.UserDataFolder = userDataFolder.wstring();
  view.Address = std::string(address);
  view.OnMessage = std::move(onMessage);
  viewTable()[window] = &view;

  auto* handler = new environmentCompleted(&view);
  const creationStart start = createEnvironment(view.UserDataFolder, handler);
  handler->Release();
  if (FAILED(start.result)) {
    diagnose(start.problem);
    return nullptr;
  }
  waitUntilReady(view);
  if (!view.Ready) return nullptr;
  configure(view);
  return &view;
}

void setDiagnosticSink(std::function<void(const std::string& line)> sink) {
  diagnosticSink() = std::move(sink);
}

WebView* findView(HWND window) {
  const auto found = viewTable().find(window);
  return found == viewTable().end() ? nullptr : found->second;
}

}  // namespace tetsumado::webview2
