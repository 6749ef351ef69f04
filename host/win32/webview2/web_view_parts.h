#pragma once
// What the view's creation (web_view.cpp) and its recovery from web processes that end
// (process_recovery.cpp) share; nothing outside this layer includes it.
#include <string>

#include "interfaces.h"
#include "web_view.h"

namespace tetsumado::webview2 {

// One line on standard error, and to the diagnostic sink.
void diagnose(const std::string& line);

// Starts the view's next attempt at creation, from its environment.
void startAttempt(webView* view);
// The control and all it holds go back to the runtime; the record stays.
void dropControl(webView& view);

// From the creation, once the view has its core web view: its processes' ends are heard.
void watchProcesses(webView& view);
// How the view's making again ended (instead of telling onOutcome).
void remade(webView& view, const creationOutcome& outcome);

// IUnknown for our handler objects: answers IUnknown and its own interface only, and deletes
// itself when the last reference goes.
template <typename handler, typename comInterface, const IID& ownIid>
class handlerObject : public comInterface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, iidUnknown) || IsEqualIID(iid, ownIid)) {
      *object = static_cast<comInterface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete static_cast<handler*>(this);
    return left;
  }

 private:
  ULONG references_ = 1;
};

}  // namespace tetsumado::webview2
