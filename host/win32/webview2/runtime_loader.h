#pragma once
// Finds the installed Evergreen WebView2 runtime and starts an environment in it, doing what
// Microsoft's loader library would do for CreateCoreWebView2EnvironmentWithOptions with no
// browser folder and no options. The program is a single file, so that library is never used.
#include <optional>
#include <string>

#include "interfaces.h"

namespace tetsumado::webview2 {

// The runtime's versioned folder is registered by its updater under this client id, in the
// value "EBWebView" of ...\EdgeUpdate\ClientState\{id}.
inline constexpr wchar_t runtimeClientState[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t runtimeFolderValue[] = L"EBWebView";

// The embedded browser library of the first registered runtime whose file exists: machine-wide
// first (the updater's 32-bit registry view, then the 64-bit one), then per user.
std::optional<std::wstring> findRuntimeLibrary();

// Where the runtime was found: the registry place that names it, its library, and its version
// (the name of the versioned folder the library lies in).
struct runtimeLocation {
  std::string Place;
  std::wstring Library;
  std::wstring Version;
};
std::optional<runtimeLocation> locateRuntime();

struct creationStart {
  HRESULT Result;
  std::string Problem;  // one line saying what went wrong; empty on success
};

// Loads the runtime library (it stays loaded for the life of the process, since its creation
// completes later) and asks it for an environment. On success the handler is called later from
// the thread's message loop.
creationStart createEnvironment(const std::wstring& userDataFolder,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace tetsumado::webview2
