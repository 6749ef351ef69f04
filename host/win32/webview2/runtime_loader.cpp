#include "runtime_loader.h"

#include <array>
#include <cstdint>
#include <cwctype>
#include <vector>

#include "error_code.h"
#include "exported_function.h"
#include "text_conversion.h"

namespace tetsumado::webview2 {

namespace {

#if defined(__aarch64__)
constexpr wchar_t libraryInFolder[] = L"\\EBWebView\\arm64\\EmbeddedBrowserWebView.dll";
#elif defined(__x86_64__)
constexpr wchar_t libraryInFolder[] = L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
#else
constexpr wchar_t libraryInFolder[] = L"\\EBWebView\\x86\\EmbeddedBrowserWebView.dll";
#endif

// The runtime library's entry point. Microsoft does not document it; its loader calls it with a
// one-byte true, the runtime kind, the user data folder, the environment options and the
// completion handler.
using createFunction = HRESULT(STDMETHODCALLTYPE*)(
    bool, std::uint32_t, LPCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr char createExport[] = "CreateWebViewEnvironmentWithOptionsInternal";

constexpr wchar_t occlusionFeature[] = L"CalculateNativeWinOcclusion";
constexpr wchar_t opaqueBlack[] = L"FF000000";

std::string text(const std::wstring& wide) {
  return win32::utf8From(wide).value_or("(not valid text)");
}

// A registry text value, or nothing when there is none (or it is empty). Values that hold
// %VARIABLES% come back expanded.
std::optional<std::wstring> registryText(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::wstring> found;
  if (RegQueryValueExW(opened, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(wchar_t)) {
    std::vector<wchar_t> stored(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(opened, name, nullptr, &type, reinterpret_cast<BYTE*>(stored.data()), &size) ==
        ERROR_SUCCESS) {
      // The stored text need not end in a NUL; the extra element makes sure it does.
      std::wstring value = stored.data();
      if (type == REG_EXPAND_SZ) {
        const DWORD length = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
        std::vector<wchar_t> expanded(length + 1, L'\0');
        if (length && ExpandEnvironmentStringsW(value.c_str(), expanded.data(), length))
          value = expanded.data();
      }
      if (!value.empty()) found = value;
    }
  }
  RegCloseKey(opened);
  return found;
}

std::optional<std::wstring> environmentText(const wchar_t* name) {
  const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
  if (length <= 1) return std::nullopt;
  std::vector<wchar_t> value(length, L'\0');
  if (GetEnvironmentVariableW(name, value.data(), length) != length - 1) return std::nullopt;
  return std::wstring(value.data());
}

std::wstring programPath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

std::wstring afterLastSlash(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

struct policyValue {
  std::wstring Value;
  std::string Place;
};

// A policy setting for this program: machine-wide before per user, the value named by the
// program's file name before the one for every program.
std::optional<policyValue> policyFor(const wchar_t* setting) {
  const std::wstring key = std::wstring(policyRoot) + L"\\" + setting;
  const std::wstring program = afterLastSlash(programPath());
  for (const auto& [root, rootName] :
       {std::pair{HKEY_LOCAL_MACHINE, "HKLM"}, std::pair{HKEY_CURRENT_USER, "HKCU"}})
    for (const std::wstring& name : {program, std::wstring(L"*")})
      if (std::optional<std::wstring> value = registryText(root, key.c_str(), name.c_str(), 0))
        return policyValue{*value,
                           "the " + text(setting) + " policy in " + rootName + ", value " + text(name)};
  return std::nullopt;
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring withoutTrailingSlashes(std::wstring folder) {
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return folder;
}

// A relative folder is taken from the program's own folder, as the loader library does.
std::wstring absoluteFolder(const std::wstring& folder) {
  const bool rooted = (folder.size() >= 2 && folder[1] == L':') ||
                      (!folder.empty() && (folder[0] == L'\\' || folder[0] == L'/'));
  if (rooted) return folder;
  const std::wstring program = programPath();
  const std::size_t slash = program.find_last_of(L"\\/");
  return (slash == std::wstring::npos ? std::wstring(L".") : program.substr(0, slash)) + L"\\" + folder;
}

// A fixed-version runtime named by an override, or nothing when no override names one. An
// override names the one runtime to use: a folder without its library means no runtime, never
// some other runtime in its place.
std::optional<std::optional<runtimeLocation>> fixedVersionRuntime(std::vector<std::string>* passedOver) {
  std::optional<std::wstring> folder;
  std::string place;
  if (std::optional<std::wstring> variable = environmentText(browserFolderVariable)) {
    folder = variable;
    place = text(browserFolderVariable);
  } else if (std::optional<policyValue> policy = policyFor(browserFolderPolicy)) {
    folder = policy->Value;
    place = policy->Place;
  }
  if (!folder) return std::nullopt;
  const std::wstring absolute = withoutTrailingSlashes(absoluteFolder(*folder));
  const std::wstring library = absolute + libraryInFolder;
  if (!isFile(library)) {
    if (passedOver)
      passedOver->push_back(place + " names " + text(absolute) + ", which holds no runtime library");
    return std::optional<runtimeLocation>{};
  }
  return std::optional<runtimeLocation>{runtimeLocation{place, library, absolute, runtimeKind::fixedVersion}};
}

struct registryPlace {
  HKEY Root;
  REGSAM View;
  const char* Name;
};

}  // namespace

bool versionAccepted(std::wstring_view version) {
  constexpr std::array<unsigned long, 4> oldestAccepted{86, 0, 616, 0};
  std::array<unsigned long, 4> parts{};
  std::size_t count = 0;
  std::size_t at = 0;
  while (at <= version.size()) {
    const std::size_t dot = std::min(version.find(L'.', at), version.size());
    const std::wstring_view part = version.substr(at, dot - at);
    if (part.empty() || part.size() > 9 || count == parts.size()) return false;
    unsigned long value = 0;
    for (const wchar_t digit : part) {
      if (digit < L'0' || digit > L'9') return false;
      value = value * 10 + static_cast<unsigned long>(digit - L'0');
    }
    parts[count++] = value;
    at = dot + 1;
  }
  return count == parts.size() && parts >= oldestAccepted;
}

std::optional<runtimeLocation> locateRuntime(std::vector<std::string>* passedOver) {
  if (std::optional<std::optional<runtimeLocation>> fixed = fixedVersionRuntime(passedOver)) return *fixed;
  // The updater is a 32-bit program, so machine-wide installs land in the 32-bit view; the
  // per-user key is shared by both views on current Windows, and reading it twice costs nothing.
  const registryPlace places[] = {
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKLM (32-bit view)"},
      {HKEY_CURRENT_USER, 0, "HKCU"},
      {HKEY_CURRENT_USER, KEY_WOW64_32KEY, "HKCU (32-bit view)"},
  };
  for (const runtimeChannel& channel : runtimeChannels) {
    std::optional<std::wstring> perUser;
    for (const registryPlace& place : places) {
      const std::optional<std::wstring> registered =
          registryText(place.Root, channel.ClientState, runtimeFolderValue, place.View);
      if (!registered) continue;
      // Both views of HKCU are one key on Windows: the same entry is not told twice.
      if (place.Root == HKEY_CURRENT_USER && place.View != 0 && registered == perUser) continue;
      if (place.Root == HKEY_CURRENT_USER) perUser = registered;
      const std::wstring folder = withoutTrailingSlashes(*registered);
      if (folder.empty()) continue;
      std::string where = place.Name;
      if (channel.ClientState != runtimeClientState) where += std::string(", ") + channel.Name + " channel";
      const std::wstring library = folder + libraryInFolder;
      const std::wstring version = afterLastSlash(folder);
      // A folder left behind in the registry by an uninstall has no library any more.
      if (!isFile(library)) {
        if (passedOver)
          passedOver->push_back("passed over " + where + ": no runtime library at " + text(library));
        continue;
      }
      if (!versionAccepted(version)) {
        if (passedOver)
          passedOver->push_back("passed over " + where + ": version " + text(version) +
                                " is older than 86.0.616.0");
        continue;
      }
      return runtimeLocation{where, library, version, runtimeKind::installed};
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> findRuntimeLibrary() {
  if (const std::optional<runtimeLocation> found = locateRuntime()) return found->Library;
  return std::nullopt;
}

std::wstring withOcclusionOff(std::wstring_view arguments) {
  const std::wstring given(arguments);
  // Chromium takes the last --disable-features it is given (one dash counts too), so the feature
  // joins that list.
  std::size_t listStart = std::wstring::npos;
  for (const wchar_t* prefix : {L"--disable-features=", L"-disable-features="}) {
    const std::wstring_view switchName(prefix);
    for (std::size_t at = given.find(switchName); at != std::wstring::npos;
         at = given.find(switchName, at + 1)) {
      const bool startsWord = at == 0 || std::iswspace(given[at - 1]) || given[at - 1] == L'"';
      if (startsWord && (listStart == std::wstring::npos || at + switchName.size() > listStart))
        listStart = at + switchName.size();
    }
  }
  if (listStart == std::wstring::npos)
    return given.empty() ? std::wstring(L"--disable-features=") + occlusionFeature
                         : given + L" --disable-features=" + occlusionFeature;
  // The list ends where its word or its quotes do.
  const std::size_t itemsStart =
      listStart < given.size() && given[listStart] == L'"' ? listStart + 1 : listStart;
  std::size_t listEnd = itemsStart;
  while (listEnd < given.size() && given[listEnd] != L'"' && !std::iswspace(given[listEnd])) ++listEnd;
  const std::wstring_view items = std::wstring_view(given).substr(itemsStart, listEnd - itemsStart);
  for (std::size_t at = 0; at <= items.size();) {
    const std::size_t comma = std::min(items.find(L',', at), items.size());
    if (items.substr(at, comma - at) == occlusionFeature) return given;
    at = comma + 1;
  }
  return given.substr(0, listEnd) + (items.empty() ? L"" : L",") + occlusionFeature + given.substr(listEnd);
}

void prepareBrowserEnvironment() {
  std::wstring arguments;
  if (std::optional<std::wstring> variable = environmentText(browserArgumentsVariable))
    arguments = *variable;
  else if (std::optional<policyValue> policy = policyFor(browserArgumentsPolicy))
    // The runtime reads the policy only when the variable is unset; setting the variable must not
    // drop what an administrator asked for.
    arguments = policy->Value;
  SetEnvironmentVariableW(browserArgumentsVariable, withOcclusionOff(arguments).c_str());
  // Our pages are black; the runtime paints this before anything else, so no white frame shows.
  SetEnvironmentVariableW(backgroundColorVariable, opaqueBlack);
}

std::wstring userDataFolderFor(const std::wstring& folder) {
  return environmentText(userDataFolderVariable).value_or(folder);
}

std::vector<std::string> runtimeReport(const std::wstring& userDataFolder) {
  std::vector<std::string> lines;
  const std::optional<runtimeLocation> found = locateRuntime(&lines);
  if (!found)
    lines.push_back("no WebView2 runtime is registered");
  else if (found->Kind == runtimeKind::fixedVersion)
    lines.push_back("WebView2 fixed-version runtime in " + text(found->Version) + ", named by " +
                    found->Place + ", library " + text(found->Library));
  else
    lines.push_back("WebView2 runtime " + text(found->Version) + " registered in " + found->Place +
                    ", library " + text(found->Library));
  const std::wstring dataFolder = userDataFolderFor(userDataFolder);
  if (dataFolder != userDataFolder)
    lines.push_back(text(userDataFolderVariable) + " replaces the profile folder with " + text(dataFolder));
  prepareBrowserEnvironment();
  lines.push_back("browser arguments \"" + text(environmentText(browserArgumentsVariable).value_or(L"")) +
                  "\", default background " + text(opaqueBlack));
  return lines;
}

creationStart createEnvironment(const std::wstring& userDataFolder,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  prepareBrowserEnvironment();
  const std::optional<runtimeLocation> found = locateRuntime();
  if (!found) return {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no installed WebView2 runtime was found"};
  // A damaged library must fail quietly, not stop the screen saver with a system error box.
  DWORD previousMode = 0;
  const bool quietened = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
  const HMODULE module = LoadLibraryW(found->Library.c_str());
  const DWORD loadError = GetLastError();
  if (quietened) SetThreadErrorMode(previousMode, nullptr);
  if (!module) {
    const HRESULT error = HRESULT_FROM_WIN32(loadError);
    return {error, "the WebView2 runtime library could not be loaded (" + win32::errorCodeText(error) + ")"};
  }
  const auto create = win32::exportedFunction<createFunction>(module, createExport);
  if (!create)
    return {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "the WebView2 runtime library has no entry point"};
  const std::wstring dataFolder = userDataFolderFor(userDataFolder);
  const HRESULT started =
      create(true, static_cast<std::uint32_t>(found->Kind), dataFolder.c_str(), nullptr, handler);
  if (FAILED(started))
    return {started,
            "the WebView2 runtime refused to create an environment (" + win32::errorCodeText(started) + ")"};
  return {started, {}};
}

}  // namespace tetsumado::webview2
