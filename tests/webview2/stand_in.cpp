#include "stand_in.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "runtime_loader.h"

namespace tetsumado::webview2::testing {

namespace {

// Function must match the export's real signature, as the cast cannot check it. A missing export
// throws with its name, so no caller gets a null pointer.
template <typename Function>
Function exported(HMODULE module, const char* name) {
  FARPROC found = GetProcAddress(module, name);
  if (!found) throw std::runtime_error(std::string("the stand-in runtime does not export ") + name);
  return reinterpret_cast<Function>(reinterpret_cast<void*>(found));
}

// Splits at line breaks; a final break adds no empty entry, and empty text gives an empty list.
std::vector<std::string> lines(const char* text) {
  std::vector<std::string> out;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) out.push_back(line);
  return out;
}

LRESULT CALLBACK plainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::wstring programFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, length);
  // Cuts before the last backslash, so C:\t\a.exe gives C:\t.
  return text.substr(0, text.find_last_of(L'\\'));
}

std::wstring machineRuntimeFolder() {
  return programFolder() + L"\\stand-in-runtime\\machine\\130.0.2849.80";
}
std::wstring userRuntimeFolder() {
  return programFolder() + L"\\stand-in-runtime\\user\\131.0.2903.51";
}
std::wstring libraryIn(const std::wstring& runtimeFolder) {
  return runtimeFolder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

// HKLM keeps separate 32-bit and 64-bit views of this key, so both are deleted. Results are
// ignored, because a key that was never written is no error here.
void forgetAllRuntimes() {
  for (const registryPlace place : {machine32, machine64})
    RegDeleteKeyExW(place.root, runtimeClientState, place.view, 0);
  RegDeleteKeyW(HKEY_CURRENT_USER, runtimeClientState);
  forgetChannelsAndPolicies();
}

void registerRuntime(registryPlace place, const std::wstring& folder) {
  registerRuntime(place, folder, runtimeClientState);
}

// The view is part of the access mask, which is what sends a machine-wide entry to the 32-bit or
// 64-bit side. The key is created if it is absent, and an earlier folder value is overwritten.
void registerRuntime(registryPlace place, const std::wstring& folder, const wchar_t* clientState) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(place.root, clientState, 0, nullptr, 0, KEY_SET_VALUE | place.view, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot write the runtime's registry key");
  // REG_SZ data is counted in bytes with its terminating null: ten characters take (10 + 1) * 2 =
  // 22.
  RegSetValueExW(key, runtimeFolderValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The value's name says which program the policy is for, either its file name or "*".
void setPolicy(HKEY root, const wchar_t* setting, const std::wstring& name, const std::wstring& data) {
  HKEY key = nullptr;
  const std::wstring path = std::wstring(policyRoot) + L"\\" + setting;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    throw std::runtime_error("cannot write the policy key");
  RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                 static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// Deletes the key of every listed channel, per user and in the 32-bit view, and both policy
// settings in both hives.
void forgetChannelsAndPolicies() {
  for (const runtimeChannel& channel : runtimeChannels) {
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, channel.ClientState, KEY_WOW64_32KEY, 0);
    RegDeleteKeyW(HKEY_CURRENT_USER, channel.ClientState);
  }
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const wchar_t* setting : {browserFolderPolicy, browserArgumentsPolicy})
      RegDeleteKeyW(root, (std::wstring(policyRoot) + L"\\" + setting).c_str());
}

std::wstring oldRuntimeFolder() {
  return programFolder() + L"\\stand-in-runtime\\old\\85.0.564.40";
}

std::wstring programName() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring text(path, length);
  // Starts one past the last backslash, so C:\t\a.exe gives a.exe.
  return text.substr(text.find_last_of(L'\\') + 1);
}

// Windows gives one module for one path, so a host that loads this same file shares the state
// reset here. Construct the object before the actions to be recorded.
standIn::standIn(const char* mode) : module_(LoadLibraryW(libraryIn(machineRuntimeFolder()).c_str())) {
  if (!module_) throw std::runtime_error("the stand-in runtime cannot be loaded");
  exported<void (*)(const char*)>(module_, "standInReset")(mode);
}

std::vector<std::string> standIn::calls() const {
  return lines(exported<const char* (*)()>(module_, "standInCalls")());
}

std::string standIn::faults() const {
  return exported<const char* (*)()>(module_, "standInFaults")();
}

long standIn::references(const char* kind) const {
  return exported<long (*)(const char*)>(module_, "standInReferences")(kind);
}

void standIn::deliver(const wchar_t* source, const wchar_t* text) {
  // Read before posting, so that a delivery cannot slip in between and leave the wait without a
  // change to see.
  const int before = exported<int (*)()>(module_, "standInMessagesDelivered")();
  exported<void (*)(const wchar_t*, const wchar_t*)>(module_, "standInPostWebMessage")(source, text);
  waitForDelivery(before);
}

void standIn::deliverBeside(const wchar_t* document, const wchar_t* source, const wchar_t* text) {
  const int before = exported<int (*)()>(module_, "standInMessagesDelivered")();
  exported<void (*)(const wchar_t*, const wchar_t*, const wchar_t*)>(module_, "standInPostWebMessageBeside")(
      document, source, text);
  waitForDelivery(before);
}

// Returns once the delivery count differs from before, and throws after a minute, so a lost
// message fails the test instead of hanging it.
void standIn::waitForDelivery(int before) const {
  const auto delivered = exported<int (*)()>(module_, "standInMessagesDelivered");
  const ULONGLONG deadline = GetTickCount64() + 60000;
  MSG message;
  while (delivered() == before) {
    if (GetTickCount64() > deadline) throw std::runtime_error("the web message was never delivered");
    // Wakes after a second even without input, so the deadline is still checked. The queue is then
    // emptied, because this call does not wake again for messages already seen.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void standIn::failProcess(int kind) const {
  exported<void (*)(std::int32_t)>(module_, "standInFailProcess")(kind);
}

bool standIn::runLoopUntil(const std::function<bool()>& done) const {
  const ULONGLONG deadline = GetTickCount64() + 60000;
  MSG message;
  // The condition is asked before each wait and again once the queue is empty; if it holds at the
  // start, no message is run.
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

long standIn::count(const std::string& call) const {
  long found = 0;
  // The whole line must match, arguments included; a call that only begins the same way is not
  // counted.
  for (const std::string& line : calls()) found += line == call ? 1 : 0;
  return found;
}

std::string standIn::document() const {
  return exported<const char* (*)()>(module_, "standInDocument")();
}

std::string standIn::creationEnvironment() const {
  return exported<const char* (*)()>(module_, "standInCreationEnvironment")();
}

std::string windowText(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return text;
}

HWND makeWindow(int width, int height, WNDPROC procedure) {
  // A class name can be registered only once in a process, so the static initializer does it on
  // the first call and later windows reuse it.
  static const ATOM type = [] {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = plainWindowProcedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"WebViewTestWindow";
    return RegisterClassExW(&description);
  }();
  (void)type;
  // A plain popup has no frame, so its client area has the full width and height asked for.
  const HWND window = CreateWindowExW(0, L"WebViewTestWindow", L"web view test", WS_POPUP, 0, 0, width,
                                      height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // Put in place after creation, so the given procedure does not see the creation messages such as
  // WM_CREATE.
  if (procedure) SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
  return window;
}

std::string utf8(const std::wstring& text) {
  // The conversion call treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. With an explicit length no terminating null is counted, so the
  // string gets exactly the bytes of the text.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

}  // namespace tetsumado::webview2::testing
