#pragma once
// The test side of the stand-in runtime: where it lies, how it is registered, and what it
// recorded. Registration goes into the registry of the test's own Wine prefix.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tetsumado::webview2::testing {

// The folder of the running test program.
std::wstring programFolder();

// Versioned runtime folders made beside the test program at build time, each holding
// EBWebView\x64\EmbeddedBrowserWebView.dll.
std::wstring machineRuntimeFolder();
std::wstring userRuntimeFolder();
std::wstring libraryIn(const std::wstring& runtimeFolder);

struct registryPlace {
  HKEY root;
  REGSAM view;
};
inline const registryPlace machine32{HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY};
inline const registryPlace machine64{HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY};
inline const registryPlace user{HKEY_CURRENT_USER, 0};

void forgetAllRuntimes();
void registerRuntime(registryPlace place, const std::wstring& folder);

// Loader overrides and the other channels: forgetAllRuntimes removes these as well.
// A runtime registered for a channel given by its ClientState key (runtimeChannels).
void registerRuntime(registryPlace place, const std::wstring& folder, const wchar_t* clientState);
// A WebView2 policy value (HKLM or HKCU, the setting's key, the value's name and its data).
void setPolicy(HKEY root, const wchar_t* setting, const std::wstring& name, const std::wstring& data);
void forgetChannelsAndPolicies();
// A runtime too old for the loader: a copy of the stand-in in a folder named 85.0.564.40.
std::wstring oldRuntimeFolder();
// The test program's own file name, which names its policy values.
std::wstring programName();

// The stand-in library of machineRuntimeFolder(), loaded the way the host's loader loads it, so
// that both share one copy of its state.
class standIn {
 public:
  explicit standIn(const char* mode = "ok");
  std::vector<std::string> calls() const;
  std::string faults() const;
  long references(const char* kind) const;
  // Posts a web message and runs the message loop until the stand-in has delivered it. source is
  // the document the view shows by then; null: the page it opened, as the runtime spells it.
  void deliver(const wchar_t* source, const wchar_t* text);
  // The same, from a sender other than the document the view shows.
  void deliverBeside(const wchar_t* document, const wchar_t* source, const wchar_t* text);
  // The latest view's top document, as the stand-in spells it.
  std::string document() const;
  // A web process ends: 0 the browser process (every view goes), 1 the latest view's renderer (its
  // error page shows), any other kind as the runtime numbers it. The host hears of it from the
  // message loop.
  void failProcess(int kind) const;
  // Runs the message loop until done() holds; false if it does not within a minute.
  bool runLoopUntil(const std::function<bool()>& done) const;
  // How many recorded calls read exactly call.
  long count(const std::string& call) const;
  // What the runtime found in its environment at the latest creation ("NAME=value" lines).
  std::string creationEnvironment() const;

 private:
  void waitForDelivery(int before) const;
  HMODULE module_;
};

std::string windowText(HWND window);

// A top-level window whose client area is the given size, with the default window procedure or
// the one given.
HWND makeWindow(int width, int height, WNDPROC procedure = nullptr);

// UTF-8 of UTF-16 text.
std::string utf8(const std::wstring& text);

}  // namespace tetsumado::webview2::testing
