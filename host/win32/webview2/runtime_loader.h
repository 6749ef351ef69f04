#pragma once
// Finds the WebView2 runtime and starts an environment in it, doing what Microsoft's loader
// library does for CreateCoreWebView2EnvironmentWithOptions with no browser folder and no
// options: the overrides an administrator or user may set, then the installed runtimes of every
// channel. The program is a single file, so that library is never used.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces.h"

namespace tetsumado::webview2 {

// Each channel's updater registers its versioned runtime folder in the value "EBWebView" of
// ...\EdgeUpdate\ClientState\{client id}. The stable channel (the WebView2 Runtime itself):
inline constexpr wchar_t runtimeClientState[] =
    L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr wchar_t runtimeFolderValue[] = L"EBWebView";

// Every channel in the order they are searched: stable, then Edge's Beta, Dev and Canary.
struct runtimeChannel {
  const char* Name;
  const wchar_t* ClientState;
};
inline constexpr runtimeChannel runtimeChannels[] = {
    {"stable", runtimeClientState},
    {"Beta", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {"Dev", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {"Canary", L"Software\\Microsoft\\EdgeUpdate\\ClientState\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
};

// Group policy: under HKLM, then HKCU, a key per setting whose values are named by the program's
// file name, or "*" for every program; the value's data is the setting.
inline constexpr wchar_t policyRoot[] = L"Software\\Policies\\Microsoft\\Edge\\WebView2";
inline constexpr wchar_t browserFolderPolicy[] = L"BrowserExecutableFolder";
inline constexpr wchar_t browserArgumentsPolicy[] = L"AdditionalBrowserArguments";

// The environment variables that override the same settings, read before the policies; the
// runtime reads the browser arguments and the background colour itself, before its first paint.
inline constexpr wchar_t browserFolderVariable[] = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
inline constexpr wchar_t userDataFolderVariable[] = L"WEBVIEW2_USER_DATA_FOLDER";
inline constexpr wchar_t browserArgumentsVariable[] = L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS";
inline constexpr wchar_t backgroundColorVariable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

// The runtime kinds the runtime library is told about.
enum class runtimeKind : std::uint32_t { installed = 0, fixedVersion = 1 };

// Where the runtime was found: the place that names it, its library, and its version (the name
// of the versioned folder the library lies in; for a fixed-version runtime, the folder given).
struct runtimeLocation {
  std::string Place;
  std::wstring Library;
  std::wstring Version;
  runtimeKind Kind = runtimeKind::installed;
};

// The runtime the views come from: a fixed-version folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
// or the BrowserExecutableFolder policy, else the first registered runtime of the first channel
// whose library exists and whose version is new enough; machine-wide (the updater's 32-bit
// registry view) before per user. Each place passed over is told in passedOver, one line each.
std::optional<runtimeLocation> locateRuntime(std::vector<std::string>* passedOver = nullptr);
std::optional<std::wstring> findRuntimeLibrary();

// Runtimes older than the first general release of WebView2, 86.0.616.0, are refused.
bool versionAccepted(std::wstring_view version);

// The browser arguments given, with Chromium's own native window occlusion switched off; a
// --disable-features list already there gets the feature added to it.
std::wstring withOcclusionOff(std::wstring_view arguments);

// Sets, for this process and the browser it starts, the browser arguments (the user's, from the
// environment or the AdditionalBrowserArguments policy, with occlusion off) and the opaque black
// default background. Done before every creation; doing it again changes nothing.
void prepareBrowserEnvironment();

// The profile folder the runtime is given: WEBVIEW2_USER_DATA_FOLDER when set, else folder.
std::wstring userDataFolderFor(const std::wstring& folder);

// The log's account of the choice: places passed over, the runtime taken (or none), and the
// overrides in force.
std::vector<std::string> runtimeReport(const std::wstring& userDataFolder);

struct creationStart {
  HRESULT Result;
  std::string Problem;  // one line saying what went wrong; empty on success
};

// Prepares the browser's environment, loads the runtime library (it stays loaded for the life of
// the process, since its creation completes later) and asks it for an environment. On success the
// handler is called later from the thread's message loop.
creationStart createEnvironment(const std::wstring& userDataFolder,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace tetsumado::webview2
