#include "runtime_loader.h"

#include <cstdint>
#include <vector>

#include "error_code.h"
#include "exported_function.h"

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
// one-byte true, the runtime kind (0: the installed Evergreen runtime), the user data folder, the
// environment options and the completion handler.
using createFunction = HRESULT(STDMETHODCALLTYPE*)(
    bool, std::uint32_t, LPCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
constexpr char createExport[] = "CreateWebViewEnvironmentWithOptionsInternal";
constexpr std::uint32_t evergreenRuntime = 0;

struct registryPlace {
  HKEY Root;
  REGSAM View;
  const char* Name;
};

// The registered runtime folder, or empty text when there is none.
std::wstring registeredFolder(registryPlace place) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(place.Root, runtimeClientState, 0, KEY_QUERY_VALUE | place.View, &key) != ERROR_SUCCESS)
    return {};
  DWORD type = 0;
  DWORD size = 0;
  std::wstring folder;
  if (RegQueryValueExW(key, runtimeFolderValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_SZ && size >= sizeof(wchar_t)) {
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, runtimeFolderValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) == ERROR_SUCCESS) {
      // The stored text need not end in a NUL; the extra element makes sure it does.
      folder = text.data();
    }
  }
  RegCloseKey(key);
  return folder;
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::optional<runtimeLocation> locateRuntime() {
  // The updater is a 32-bit program, so machine-wide installs land in the 32-bit view; the
  // per-user key is shared by both views on current Windows, and reading it twice costs nothing.
  const registryPlace places[] = {
      {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, "HKLM (32-bit view)"},
      {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, "HKLM (64-bit view)"},
      {HKEY_CURRENT_USER, 0, "HKCU"},
      {HKEY_CURRENT_USER, KEY_WOW64_32KEY, "HKCU (32-bit view)"},
  };
  for (const registryPlace place : places) {
    std::wstring folder = registeredFolder(place);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    if (folder.empty()) continue;
    // A folder left behind in the registry by an uninstall has no library any more.
    std::wstring library = folder + libraryInFolder;
    if (isFile(library)) {
      const std::size_t slash = folder.find_last_of(L"\\/");
      return runtimeLocation{place.Name, library,
                             slash == std::wstring::npos ? folder : folder.substr(slash + 1)};
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> findRuntimeLibrary() {
  if (const std::optional<runtimeLocation> found = locateRuntime()) return found->Library;
  return std::nullopt;
}

creationStart createEnvironment(const std::wstring& userDataFolder,
                                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  const std::optional<std::wstring> library = findRuntimeLibrary();
  if (!library) return {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "no installed WebView2 runtime was found"};
  // A damaged library must fail quietly, not stop the screen saver with a system error box.
  DWORD previousMode = 0;
  const bool quietened = SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode);
  const HMODULE module = LoadLibraryW(library->c_str());
  const DWORD loadError = GetLastError();
  if (quietened) SetThreadErrorMode(previousMode, nullptr);
  if (!module) {
    const HRESULT error = HRESULT_FROM_WIN32(loadError);
    return {error, "the WebView2 runtime library could not be loaded (" + win32::errorCodeText(error) + ")"};
  }
  const auto create = win32::exportedFunction<createFunction>(module, createExport);
  if (!create)
    return {HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND), "the WebView2 runtime library has no entry point"};
  const HRESULT started = create(true, evergreenRuntime, userDataFolder.c_str(), nullptr, handler);
  if (FAILED(started))
    return {started,
            "the WebView2 runtime refused to create an environment (" + win32::errorCodeText(started) + ")"};
  return {started, {}};
}

}  // namespace tetsumado::webview2
