// A stand-in for the WebView2 runtime's embedded browser library, for tests under Wine, where the
// real runtime cannot run. It is registered where the host's loader looks, exports the creation
// function, and answers with objects whose vtables are plain tables of function pointers indexed
// by the documented slot numbers. It is written from those slot numbers alone and shares no
// declaration with the host, so a method the host declares in the wrong place calls the wrong
// slot here and shows up in the call record.
//
// Like the real runtime, it completes creations later, from the thread's message loop.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

HINSTANCE thisModule = nullptr;

// ---- what the tests read back

std::vector<std::string> calls;   // every call the host made, in order
std::vector<std::string> faults;  // every way the host broke a COM rule
std::string mode = "ok";
int messagesDelivered = 0;

// When the real program runs against the stand-in, the test cannot call in; it steers the
// stand-in through the environment instead: TETSUMADO_STAND_IN_MODE (as standInReset),
// TETSUMADO_STAND_IN_LOG (a file that receives every call as a line) and TETSUMADO_STAND_IN_REPLY
// (a text the page "posts" as soon as it is navigated to).
std::wstring logFile;
std::wstring reply;
bool replies = false;
// TETSUMADO_STAND_IN_PAINTS (any text): each web view draws its page as a window of one colour in
// its parent, and the runtime's error page in another, so that a test can see what is on screen.
bool paintsPages = false;

std::wstring environmentText(const wchar_t* name, bool* present = nullptr) {
  wchar_t value[4096];
  const DWORD length = GetEnvironmentVariableW(name, value, 4096);
  const bool found = length > 0 && length < 4096;
  if (present) *present = found;
  return found ? std::wstring(value, length) : std::wstring();
}

void appendToLogFile(const std::string& line) {
  if (!logFile.empty()) {
    const HANDLE file = CreateFileW(logFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const std::string text = line + "\n";
      DWORD written = 0;
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(file);
    }
  }
}

void record(std::string line) {
  appendToLogFile(line);
  calls.push_back(std::move(line));
}
void fault(std::string line) {
  faults.push_back(std::move(line));
}

std::string utf8(const wchar_t* text) {
  if (!text) return "(null)";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? size - 1 : 0, '\0');
  if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring wide(const std::string& text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(size > 0 ? size : 0, L'\0');
  if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

// Escapes what Chromium escapes in one part of an address and keeps every escape it was given as
// it was written (either case).
std::string escapedLike(std::string_view part, std::string_view alsoEscaped) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c < 0x21 || c >= 0x7F || alsoEscaped.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// How Chromium spells a file address it is sent to, as location.href and the runtime's Source give
// it back. Measured with Chromium 156 (Linux): escapes given are kept as written, in either case;
// a space, letters beyond ASCII, and " < > ` { } ^ | in the path are escaped in upper-case hex;
// everything else stays. The steps only Windows takes follow Chromium's Windows file-address rules:
// backslashes become slashes, a "localhost" host is dropped, and the drive letter is upper-cased
// (with "c|" read as "C:"); a share's server becomes the host, in lower case.
std::wstring chromiumSpelling(const std::wstring& given) {
  std::string address = utf8(given.c_str());
  if (address.size() < 5 || _strnicmp(address.c_str(), "file:", 5) != 0) return given;
  const std::size_t end = address.find_first_of("?#");
  std::string path = address.substr(5, end == std::string::npos ? std::string::npos : end - 5);
  const std::string rest = end == std::string::npos ? std::string() : address.substr(end);
  for (char& c : path)
    if (c == '\\') c = '/';
  std::size_t start = path.find_first_not_of('/');
  const std::size_t slashes = start == std::string::npos ? path.size() : start;
  path = start == std::string::npos ? std::string() : path.substr(start);
  if (path.size() >= 10 && _strnicmp(path.c_str(), "localhost/", 10) == 0) path = path.substr(10);
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) &&
                     (path[1] == ':' || path[1] == '|') && (path.size() == 2 || path[2] == '/');
  if (drive) {
    path[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    path[1] = ':';
  }
  std::string host;
  // A share: two slashes and a server, or four and more (Windows reads both as the share).
  if (!drive && !path.empty() && (slashes == 2 || slashes >= 4)) {
    const std::size_t hostEnd = path.find('/');
    host = path.substr(0, hostEnd);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    path = hostEnd == std::string::npos ? std::string() : path.substr(hostEnd + 1);
  }
  std::string query, fragment;
  if (!rest.empty()) {
    const std::size_t hash = rest.find('#');
    query = rest.substr(0, hash);
    if (hash != std::string::npos) fragment = rest.substr(hash);
  }
  return wide("file://" + host + "/" + escapedLike(path, "\"<>`{}^|") + escapedLike(query, "\"<>'") +
              escapedLike(fragment, "\"<>`"));
}

std::string windowText(HWND window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  return text;
}

// ---- interface ids, parsed from their documented string forms

struct named {
  const wchar_t* text;
  const char* name;
};
constexpr named interfaceIds[] = {
    {L"{00000000-0000-0000-C000-000000000046}", "IUnknown"},
    {L"{B96D755E-0319-4E92-A296-23436F46A1FC}", "ICoreWebView2Environment"},
    {L"{4D00C0D1-9434-4EB6-8078-8697A560334F}", "ICoreWebView2Controller"},
    {L"{C979903E-D4CA-4228-92EB-47EE3FA96EAB}", "ICoreWebView2Controller2"},
    {L"{76ECEACB-0462-4D94-AC83-423A6793775E}", "ICoreWebView2"},
    {L"{E562E4F0-D7FA-43AC-8D71-C05150499F00}", "ICoreWebView2Settings"},
    {L"{0F99A40C-E962-4207-9E92-E3D542EFF849}", "ICoreWebView2WebMessageReceivedEventArgs"},
    {L"{4E8A3389-C9D8-4BD2-B6B5-124FEE6CC14D}", "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler"},
    {L"{6C4819F3-C9B7-4260-8127-C9F5BDE7F68C}", "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler"},
    {L"{57213F19-00E6-49FA-8E07-898EA01ECBD2}", "ICoreWebView2WebMessageReceivedEventHandler"},
    {L"{FDB5AB74-AF33-4854-84F0-0A631DEB5EBA}", "ICoreWebView2Settings3"},
    {L"{79E0AEA4-990B-42D9-AA1D-0FCC2E5BC7F1}", "ICoreWebView2ProcessFailedEventHandler"},
    {L"{8155A9A4-1474-4A86-8CAE-151B0FA6B8CA}", "ICoreWebView2ProcessFailedEventArgs"},
};

GUID idOf(const char* name) {
  for (const named& entry : interfaceIds) {
    if (std::string(entry.name) == name) {
      GUID id{};
      CLSIDFromString(entry.text, &id);
      return id;
    }
  }
  return GUID{};
}

std::string nameOf(const GUID& id) {
  for (const named& entry : interfaceIds)
    if (IsEqualGUID(id, idOf(entry.name))) return entry.name;
  wchar_t text[64];
  StringFromGUID2(id, text, 64);
  return utf8(text);
}

// ---- objects and their slot tables

enum kind { environmentKind, controllerKind, coreKind, settingsKind, argsKind, failedArgsKind, kindCount };
constexpr const char* kindNames[] = {
    "Environment",           "Controller", "CoreWebView2", "Settings", "WebMessageReceivedEventArgs",
    "ProcessFailedEventArgs"};
// Slot counts including IUnknown's three; the controller's table is ICoreWebView2Controller2's, the
// settings' ICoreWebView2Settings3's.
constexpr std::size_t slotCounts[] = {8, 28, 61, 25, 6, 4};

struct object {
  void* const* table = nullptr;
  kind type = environmentKind;
  long references = 1;
  object* core = nullptr;              // the controller's web view
  object* settings = nullptr;          // the web view's settings
  std::vector<void*> messageHandlers;  // the web view's WebMessageReceived handlers
  std::wstring source;                 // a web message's sender; the web view's top document
  bool isString = false;
  std::wstring text;
  std::vector<void*> failureHandlers;  // the web view's ProcessFailed handlers
  std::int32_t failedKind = 0;         // a process failure's kind
  HWND parent = nullptr;               // the controller's and its web view's window
  HWND page = nullptr;                 // the web view's drawing, when it draws (see paintsPages)
  bool errorPage = false;              // the web view shows the runtime's error page
  bool closed = false;
};

object* latest[kindCount] = {};

template <int Kind, int Slot>
HRESULT STDMETHODCALLTYPE unexpected(object*) {
  record(std::string(kindNames[Kind]) + " slot " + std::to_string(Slot) + " (not expected)");
  return E_NOTIMPL;
}

template <int Kind, std::size_t... Slots>
std::vector<void*> unexpectedTable(std::index_sequence<Slots...>) {
  return {reinterpret_cast<void*>(&unexpected<Kind, static_cast<int>(Slots)>)...};
}

std::vector<void*>& tableOf(kind type);

object* make(kind type) {
  auto* made = new object;
  made->table = tableOf(type).data();
  made->type = type;
  latest[type] = made;
  return made;
}

// Calls into the host's objects by slot number.
template <typename Result, typename... Arguments>
Result callSlot(void* target, int slot, Arguments... arguments) {
  using function = Result(STDMETHODCALLTYPE*)(void*, Arguments...);
  return reinterpret_cast<function>((*static_cast<void***>(target))[slot])(target, arguments...);
}
HRESULT queryHost(void* target, const GUID& id, void** out) {
  return callSlot<HRESULT>(target, 0, &id, out);
}
ULONG addRefHost(void* target) {
  return callSlot<ULONG>(target, 1);
}
ULONG releaseHost(void* target) {
  return callSlot<ULONG>(target, 2);
}

// Every handler the host gives must answer IUnknown and its own interface, refuse any other, and
// count its references.
void probeHandler(void* handler, const char* interfaceName) {
  const std::string who = interfaceName;
  void* out = nullptr;
  if (queryHost(handler, idOf("IUnknown"), &out) != S_OK || !out)
    fault(who + " does not answer IUnknown");
  else
    releaseHost(out);
  out = nullptr;
  if (queryHost(handler, idOf(interfaceName), &out) != S_OK || out != handler)
    fault(who + " does not answer its own interface");
  else
    releaseHost(out);
  out = handler;
  if (queryHost(handler, idOf("ICoreWebView2Settings"), &out) != E_NOINTERFACE || out != nullptr)
    fault(who + " answers an interface it does not have");
  const ULONG raised = addRefHost(handler);
  const ULONG lowered = releaseHost(handler);
  if (raised < 2 || lowered != raised - 1) fault(who + " miscounts its references");
}

// The runtime drops its reference once the completion is delivered; the host must not keep one.
void releaseAfterCompletion(void* handler, const char* interfaceName) {
  const ULONG left = releaseHost(handler);
  if (left != 0) fault(std::string(interfaceName) + " still has " + std::to_string(left) + " references");
}

// ---- running work later, from the message loop

constexpr UINT runTask = WM_APP + 0x2A;

// Sent by the program test's controller: a web process of the latest view ends (wParam: its kind).
constexpr UINT failProcessMessage = WM_APP + 0x2B;
void failProcess(std::int32_t kind);

LRESULT CALLBACK taskWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == failProcessMessage) {
    failProcess(static_cast<std::int32_t>(wParam));
    return 0;
  }
  if (message == runTask) {
    auto* task = reinterpret_cast<std::function<void()>*>(lParam);
    (*task)();
    delete task;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

HWND taskWindow() {
  static HWND window = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = taskWindowProcedure;
    type.hInstance = thisModule;
    type.lpszClassName = L"StandInRuntimeTasks";
    RegisterClassExW(&type);
    return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule,
                           nullptr);
  }();
  return window;
}

void later(std::function<void()> task) {
  PostMessageW(taskWindow(), runTask, 0,
               reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
}

// ---- slow and troubled runtimes
//
// Modes that make the stand-in behave as the real runtime does on slow or troubled machines:
//   environment-late:MS    the environment completes MS milliseconds late (controllers at once)
//   environment-fails-once, controller-fails-once   the first completion reports a failure, the
//                          rest succeed
//   busy-once, busy        the environment completes with 0x800700AA (the profile is in use by
//                          another process), the first time only or every time
//   never-completes        no environment completion ever comes
//   first-controller-hangs the first controller never completes; later ones do
//   page-never-draws       the train page never tells that it drew, not even when reloaded
//   page-draws-after-reload   the train page tells only once reloaded
// In every other mode the train page (tetsumado.html) tells that it drew as soon as it is opened,
// as the real page does once on screen.

constexpr HRESULT busyProfile = static_cast<HRESULT>(0x800700AA);
int environmentCompletions = 0;
int controllerCreations = 0;

bool modeIs(const char* name) {
  return mode == name || mode.rfind(std::string(name) + ":", 0) == 0;
}

unsigned modeNumber() {
  const std::size_t colon = mode.find(':');
  return colon == std::string::npos
             ? 0u
             : static_cast<unsigned>(std::strtoul(mode.c_str() + colon + 1, nullptr, 10));
}

void resetTroubles() {
  environmentCompletions = 0;
  controllerCreations = 0;
}

// Runs the task from the message loop once ms have passed.
void laterBy(unsigned ms, std::function<void()> task) {
  static UINT_PTR nextTimer = 1;
  static std::vector<std::pair<UINT_PTR, std::function<void()>>> waiting;
  static const bool hooked = [] {
    SetWindowLongPtrW(
        taskWindow(), GWLP_WNDPROC,
        reinterpret_cast<LONG_PTR>(+[](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
          if (message != WM_TIMER) return taskWindowProcedure(window, message, wParam, lParam);
          KillTimer(window, wParam);
          for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            if (it->first != wParam) continue;
            const std::function<void()> due = std::move(it->second);
            waiting.erase(it);
            due();
            break;
          }
          return 0;
        }));
    return true;
  }();
  (void)hooked;
  const UINT_PTR id = nextTimer++;
  waiting.emplace_back(id, std::move(task));
  SetTimer(taskWindow(), id, ms, nullptr);
}

// When and how the environment's creation completes: the delay, and the result (S_OK: it works).
unsigned environmentDelay() {
  return modeIs("environment-late") ? modeNumber() : 0;
}
HRESULT environmentResult() {
  const int completion = ++environmentCompletions;
  if (mode == "environment-fails") return E_FAIL;
  if (mode == "environment-fails-once" && completion == 1) return E_FAIL;
  if (mode == "busy" || (mode == "busy-once" && completion == 1)) return busyProfile;
  return S_OK;
}

// Whether the controller's creation completes at all, and with what.
bool controllerCompletes() {
  return !(mode == "first-controller-hangs" && controllerCreations == 1);
}
HRESULT controllerResult() {
  if (mode == "controller-fails") return E_ABORT;
  if (mode == "controller-fails-once" && controllerCreations == 1) return E_ABORT;
  return S_OK;
}

// The train page, once opened (reloaded: again), tells that it drew, unless the mode says otherwise.
void pageOpened(object* core, const std::wstring& address, bool reloaded);

// ---- IUnknown of our objects

bool answers(kind type, const std::string& name) {
  if (name == "IUnknown") return true;
  switch (type) {
    case environmentKind:
      return name == "ICoreWebView2Environment";
    case controllerKind:
      return name == "ICoreWebView2Controller" ||
             (name == "ICoreWebView2Controller2" && mode != "no-controller2");
    case coreKind:
      return name == "ICoreWebView2";
    case settingsKind:
      return name == "ICoreWebView2Settings" || (name == "ICoreWebView2Settings3" && mode != "no-settings3");
    case argsKind:
      return name == "ICoreWebView2WebMessageReceivedEventArgs";
    case failedArgsKind:
      return name == "ICoreWebView2ProcessFailedEventArgs";
    default:
      return false;
  }
}

HRESULT STDMETHODCALLTYPE queryInterface(object* self, const GUID* id, void** out) {
  const std::string name = nameOf(*id);
  record(std::string(kindNames[self->type]) + ".QueryInterface(" + name + ")");
  if (!out) return E_POINTER;
  if (!answers(self->type, name)) {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ++self->references;
  *out = self;
  return S_OK;
}

ULONG STDMETHODCALLTYPE addRef(object* self) {
  return static_cast<ULONG>(++self->references);
}

ULONG STDMETHODCALLTYPE release(object* self) {
  if (--self->references < 0)
    fault(std::string(kindNames[self->type]) + " released more often than referenced");
  // Objects stay allocated, so that a host that uses one after its release reads garbage
  // counts here rather than crashing the test.
  return static_cast<ULONG>(self->references < 0 ? 0 : self->references);
}

// ---- web views that draw and whose processes end (declared here, defined with the exports)

std::vector<object*>& allCores();
void showPage(object* core);
void fitPage(object* core, const RECT& bounds);
void hidePage(object* core, bool visible);

// ---- environment

HRESULT STDMETHODCALLTYPE createController(object*, HWND parent, void* handler) {
  record("Environment.CreateCoreWebView2Controller(" + windowText(parent) + ")");
  if (!handler) return E_POINTER;
  if (mode == "controller-refused") return E_INVALIDARG;
  probeHandler(handler, "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler");
  ++controllerCreations;
  if (!controllerCompletes()) return S_OK;
  addRefHost(handler);
  later([handler, parent, result = controllerResult()] {
    if (FAILED(result)) {
      callSlot<HRESULT>(handler, 3, result, static_cast<void*>(nullptr));
    } else {
      object* controller = make(controllerKind);
      controller->core = make(coreKind);
      controller->parent = controller->core->parent = parent;
      allCores().push_back(controller->core);
      controller->core->settings = make(settingsKind);
      callSlot<HRESULT>(handler, 3, static_cast<HRESULT>(S_OK), static_cast<void*>(controller));
      release(controller);
    }
    releaseAfterCompletion(handler, "ICoreWebView2CreateCoreWebView2ControllerCompletedHandler");
  });
  return S_OK;
}

// ---- controller (with its Controller2 slots)

HRESULT STDMETHODCALLTYPE putIsVisible(object* self, BOOL visible) {
  record("Controller.put_IsVisible(" + std::to_string(visible) + ")");
  if (self->core) hidePage(self->core, visible != FALSE);
  return S_OK;
}

// A RECT passed by value travels, under the x64 convention, as a pointer to a copy.
HRESULT STDMETHODCALLTYPE putBounds(object* self, const RECT* bounds) {
  if (self->core) fitPage(self->core, *bounds);
  record("Controller.put_Bounds(" + std::to_string(bounds->left) + ", " + std::to_string(bounds->top) + ", " +
         std::to_string(bounds->right) + ", " + std::to_string(bounds->bottom) + ")");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE moveFocus(object*, std::int32_t reason) {
  record("Controller.MoveFocus(" + std::to_string(reason) + ")");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getCoreWebView2(object* self, void** out) {
  record("Controller.get_CoreWebView2");
  if (mode == "no-core-web-view") {
    *out = nullptr;
    return E_UNEXPECTED;
  }
  ++self->core->references;
  *out = self->core;
  return S_OK;
}

// A 4-byte colour travels in a register: A in the low byte, then R, G and B.
HRESULT STDMETHODCALLTYPE putDefaultBackgroundColor(object*, std::uint32_t packed) {
  record("Controller.put_DefaultBackgroundColor(" + std::to_string(packed & 0xFF) + ", " +
         std::to_string((packed >> 8) & 0xFF) + ", " + std::to_string((packed >> 16) & 0xFF) + ", " +
         std::to_string(packed >> 24) + ")");
  return S_OK;
}

// ---- core web view

HRESULT STDMETHODCALLTYPE getSettings(object* self, void** out) {
  record("CoreWebView2.get_Settings");
  if (mode == "no-settings") {
    *out = nullptr;
    return E_FAIL;
  }
  ++self->settings->references;
  *out = self->settings;
  return S_OK;
}

void postWebMessage(object* core, const std::wstring& source, bool isString, const std::wstring& text);

// The top document's address, as the runtime spells it.
HRESULT STDMETHODCALLTYPE getDocumentSource(object* self, wchar_t** out);

HRESULT STDMETHODCALLTYPE navigate(object* self, const wchar_t* address) {
  record("CoreWebView2.Navigate(" + utf8(address) + ")");
  if (address) self->source = chromiumSpelling(address);
  if (address) showPage(self);
  if (replies && address) postWebMessage(self, self->source, true, reply);
  if (address) pageOpened(self, address, false);
  return S_OK;
}

// An event handler the host adds is checked and kept, as the runtime keeps it until remove_*.
HRESULT keepEventHandler(std::vector<void*>& handlers, void* handler, std::int64_t* token,
                         const char* interfaceName) {
  if (!handler || !token) return E_POINTER;
  probeHandler(handler, interfaceName);
  addRefHost(handler);
  handlers.push_back(handler);
  *token = static_cast<std::int64_t>(handlers.size());
  return S_OK;
}

HRESULT STDMETHODCALLTYPE addWebMessageReceived(object* self, void* handler, std::int64_t* token) {
  record("CoreWebView2.add_WebMessageReceived");
  return keepEventHandler(self->messageHandlers, handler, token,
                          "ICoreWebView2WebMessageReceivedEventHandler");
}

// ---- settings: the four switches the host turns off, by slot

template <int Slot>
HRESULT STDMETHODCALLTYPE putSetting(object*, BOOL value) {
  const char* name = Slot == 10   ? "put_IsStatusBarEnabled"
                     : Slot == 12 ? "put_AreDevToolsEnabled"
                     : Slot == 14 ? "put_AreDefaultContextMenusEnabled"
                                  : "put_IsZoomControlEnabled";
  record(std::string("Settings.") + name + "(" + std::to_string(value) + ")");
  return S_OK;
}

// ---- web message arguments

wchar_t* taskCopy(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  return copy;
}

HRESULT STDMETHODCALLTYPE getSource(object* self, wchar_t** out) {
  record("WebMessageReceivedEventArgs.get_Source");
  *out = taskCopy(self->source);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getDocumentSource(object* self, wchar_t** out) {
  record("CoreWebView2.get_Source");
  if (!out) return E_POINTER;
  *out = taskCopy(self->source);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE tryGetWebMessageAsString(object* self, wchar_t** out) {
  record("WebMessageReceivedEventArgs.TryGetWebMessageAsString");
  if (!self->isString) {
    *out = nullptr;
    return E_INVALIDARG;
  }
  *out = taskCopy(self->text);
  return S_OK;
}

template <int Kind>
std::vector<void*> buildTable() {
  std::vector<void*> table = unexpectedTable<Kind>(std::make_index_sequence<slotCounts[Kind]>());
  table[0] = reinterpret_cast<void*>(&queryInterface);
  table[1] = reinterpret_cast<void*>(&addRef);
  table[2] = reinterpret_cast<void*>(&release);
  return table;
}

void fillRecoveryTables(std::vector<void*>* tables);

std::vector<void*>& tableOf(kind type) {
  static std::vector<void*> tables[kindCount] = {buildTable<environmentKind>(), buildTable<controllerKind>(),
                                                 buildTable<coreKind>(),        buildTable<settingsKind>(),
                                                 buildTable<argsKind>(),        buildTable<failedArgsKind>()};
  static const bool filled = [] {
    tables[environmentKind][3] = reinterpret_cast<void*>(&createController);
    tables[controllerKind][4] = reinterpret_cast<void*>(&putIsVisible);
    tables[controllerKind][6] = reinterpret_cast<void*>(&putBounds);
    tables[controllerKind][12] = reinterpret_cast<void*>(&moveFocus);
    tables[controllerKind][25] = reinterpret_cast<void*>(&getCoreWebView2);
    tables[controllerKind][27] = reinterpret_cast<void*>(&putDefaultBackgroundColor);
    tables[coreKind][3] = reinterpret_cast<void*>(&getSettings);
    tables[coreKind][4] = reinterpret_cast<void*>(&getDocumentSource);
    tables[coreKind][5] = reinterpret_cast<void*>(&navigate);
    tables[coreKind][34] = reinterpret_cast<void*>(&addWebMessageReceived);
    tables[settingsKind][10] = reinterpret_cast<void*>(&putSetting<10>);
    tables[settingsKind][12] = reinterpret_cast<void*>(&putSetting<12>);
    tables[settingsKind][14] = reinterpret_cast<void*>(&putSetting<14>);
    tables[settingsKind][18] = reinterpret_cast<void*>(&putSetting<18>);
    tables[argsKind][3] = reinterpret_cast<void*>(&getSource);
    tables[argsKind][5] = reinterpret_cast<void*>(&tryGetWebMessageAsString);
    fillRecoveryTables(tables);
    return true;
  }();
  (void)filled;
  return tables[type];
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    thisModule = module;
    bool steered = false;
    const std::wstring steeredMode = environmentText(L"TETSUMADO_STAND_IN_MODE", &steered);
    if (steered) mode = utf8(steeredMode.c_str());
    logFile = environmentText(L"TETSUMADO_STAND_IN_LOG");
    reply = environmentText(L"TETSUMADO_STAND_IN_REPLY", &replies);
    paintsPages = !environmentText(L"TETSUMADO_STAND_IN_PAINTS").empty();
  }
  return TRUE;
}

// ---- what the runtime reads from its environment when an environment is created: the extra
// browser arguments and the default background. Kept apart from the call record, one line each
// ("NAME=value", or "NAME unset"), and written to the log file as "environment: " lines.

namespace {

std::string creationEnvironment;

void recordCreationEnvironment() {
  creationEnvironment.clear();
  for (const wchar_t* name :
       {L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR"}) {
    bool present = false;
    const std::wstring value = environmentText(name, &present);
    const std::string line = utf8(name) + (present ? "=" + utf8(value.c_str()) : std::string(" unset"));
    creationEnvironment += line + "\n";
    appendToLogFile("environment: " + line);
  }
}

}  // namespace

extern "C" __declspec(dllexport) const char* standInCreationEnvironment() {
  return creationEnvironment.c_str();
}

// The runtime's creation entry point, as the host's loader calls it.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(unsigned char first, std::uint32_t runtimeKind,
                                                const wchar_t* userDataFolder, void* options, void* handler) {
  recordCreationEnvironment();
  record("CreateWebViewEnvironmentWithOptionsInternal(" + std::to_string(first) + ", " +
         std::to_string(runtimeKind) + ", " + utf8(userDataFolder) + ", " +
         (options ? "options" : "no options") + ")");
  if (!handler) return E_POINTER;
  if (mode == "export-fails") return E_ACCESSDENIED;
  probeHandler(handler, "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler");
  if (mode == "never-completes") return S_OK;
  addRefHost(handler);
  laterBy(environmentDelay(), [handler] {
    const HRESULT result = environmentResult();
    if (FAILED(result)) {
      callSlot<HRESULT>(handler, 3, result, static_cast<void*>(nullptr));
    } else {
      object* environment = make(environmentKind);
      callSlot<HRESULT>(handler, 3, static_cast<HRESULT>(S_OK), static_cast<void*>(environment));
      release(environment);
    }
    releaseAfterCompletion(handler, "ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler");
  });
  return S_OK;
}

// ---- for the tests

extern "C" __declspec(dllexport) void standInReset(const char* newMode) {
  mode = newMode;
  allCores().clear();
  calls.clear();
  faults.clear();
  resetTroubles();
}

extern "C" __declspec(dllexport) const char* standInCalls() {
  static std::string text;
  text = joined(calls);
  return text.c_str();
}

extern "C" __declspec(dllexport) const char* standInFaults() {
  static std::string text;
  text = joined(faults);
  return text.c_str();
}

extern "C" __declspec(dllexport) long standInReferences(const char* kindName) {
  for (int type = 0; type < kindCount; ++type)
    if (std::string(kindNames[type]) == kindName) return latest[type] ? latest[type]->references : -1;
  return -1;
}

namespace {

void postWebMessage(object* core, const std::wstring& from, bool isString, const std::wstring& body) {
  later([core, from, isString, body] {
    if (core) {
      for (void* handler : core->messageHandlers) {
        object* args = make(argsKind);
        args->source = from;
        args->isString = isString;
        args->text = body;
        callSlot<HRESULT>(handler, 3, static_cast<void*>(core), static_cast<void*>(args));
        if (release(args) != 0) fault("WebMessageReceivedEventArgs kept by the host");
      }
    }
    ++messagesDelivered;
  });
}

void pageOpened(object* core, const std::wstring& address, bool reloaded) {
  const bool trainPage = address.find(L"/tetsumado.html") != std::wstring::npos;
  if (!trainPage || mode == "page-never-draws" || (mode == "page-draws-after-reload" && !reloaded)) return;
  postWebMessage(core, core->source, true, L"{\"action\":\"drawn\"}");
}

}  // namespace

// Posts a web message from the latest web view's page; text null means a message that is not a
// string. source is the document the view shows by then (the page, or one it was led to); null
// keeps the document it opened. Delivery happens from the message loop; standInMessagesDelivered
// counts it.
extern "C" __declspec(dllexport) void standInPostWebMessage(const wchar_t* source, const wchar_t* text) {
  object* core = latest[coreKind];
  if (core && source) core->source = source;
  postWebMessage(core, core ? core->source : std::wstring(), text != nullptr, text ? text : L"");
}

// A web message from a sender other than the document the latest view shows (a frame, say).
extern "C" __declspec(dllexport) void standInPostWebMessageBeside(const wchar_t* document,
                                                                  const wchar_t* source,
                                                                  const wchar_t* text) {
  object* core = latest[coreKind];
  if (core) core->source = document;
  postWebMessage(core, source, true, text);
}

// The latest web view's top document, as the stand-in spells it (UTF-8).
extern "C" __declspec(dllexport) const char* standInDocument() {
  static std::string text;
  text = latest[coreKind] ? utf8(latest[coreKind]->source.c_str()) : std::string();
  return text.c_str();
}

extern "C" __declspec(dllexport) int standInMessagesDelivered() {
  return messagesDelivered;
}

// ---- web views that draw, and web processes that end

namespace {

// The colours a test looks for on screen.
constexpr COLORREF pageColour = RGB(0x1E, 0x90, 0x6E);
constexpr COLORREF errorPageColour = RGB(0x80, 0x80, 0x80);

std::vector<object*>& allCores() {
  static std::vector<object*> cores;
  return cores;
}

LRESULT CALLBACK pageWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC context = BeginPaint(window, &paint);
    const bool error = GetWindowLongPtrW(window, GWLP_USERDATA) != 0;
    HBRUSH brush = CreateSolidBrush(error ? errorPageColour : pageColour);
    RECT area;
    GetClientRect(window, &area);
    FillRect(context, &area, brush);
    DeleteObject(brush);
    EndPaint(window, &paint);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void drawPage(object* core) {
  if (!paintsPages || !core->parent || core->closed) return;
  if (!core->page) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = pageWindowProcedure;
    type.hInstance = thisModule;
    type.lpszClassName = L"StandInPage";
    RegisterClassExW(&type);
    RECT area{};
    GetClientRect(core->parent, &area);
    core->page = CreateWindowExW(0, type.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, area.right,
                                 area.bottom, core->parent, nullptr, thisModule, nullptr);
  }
  SetWindowLongPtrW(core->page, GWLP_USERDATA, core->errorPage ? 1 : 0);
  InvalidateRect(core->page, nullptr, TRUE);
}

void showPage(object* core) {
  core->errorPage = false;
  if (paintsPages) record("page shown");
  drawPage(core);
}

void fitPage(object* core, const RECT& bounds) {
  if (core->page)
    MoveWindow(core->page, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
               TRUE);
}

void hidePage(object* core, bool visible) {
  if (core->page) ShowWindow(core->page, visible ? SW_SHOWNA : SW_HIDE);
}

void closePage(object* core) {
  core->closed = true;
  if (core->page) DestroyWindow(core->page);
  core->page = nullptr;
}

HRESULT STDMETHODCALLTYPE addProcessFailed(object* self, void* handler, std::int64_t* token) {
  record("CoreWebView2.add_ProcessFailed");
  return keepEventHandler(self->failureHandlers, handler, token, "ICoreWebView2ProcessFailedEventHandler");
}

// As the real runtime: the error page goes, the page comes back (and says again what it says, and
// that it drew).
HRESULT STDMETHODCALLTYPE reloadPage(object* self) {
  record("CoreWebView2.Reload");
  if (self->closed) return E_UNEXPECTED;
  showPage(self);
  if (replies) postWebMessage(self, self->source, true, reply);
  pageOpened(self, self->source, true);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE closeController(object* self) {
  record("Controller.Close");
  if (self->core) closePage(self->core);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE putBrowserKeys(object*, BOOL enabled) {
  record("Settings.put_AreBrowserAcceleratorKeysEnabled(" + std::to_string(enabled) + ")");
  return S_OK;
}

HRESULT STDMETHODCALLTYPE getProcessFailedKind(object* self, std::int32_t* kind) {
  record("ProcessFailedEventArgs.get_ProcessFailedKind");
  if (!kind) return E_POINTER;
  *kind = self->failedKind;
  return S_OK;
}

void fillRecoveryTables(std::vector<void*>* tables) {
  tables[coreKind][25] = reinterpret_cast<void*>(&addProcessFailed);
  tables[coreKind][31] = reinterpret_cast<void*>(&reloadPage);
  tables[controllerKind][24] = reinterpret_cast<void*>(&closeController);
  tables[settingsKind][24] = reinterpret_cast<void*>(&putBrowserKeys);
  tables[failedArgsKind][3] = reinterpret_cast<void*>(&getProcessFailedKind);
}

void raiseProcessFailed(object* core, std::int32_t kind) {
  for (void* handler : core->failureHandlers) {
    object* args = make(failedArgsKind);
    args->failedKind = kind;
    callSlot<HRESULT>(handler, 3, static_cast<void*>(core), static_cast<void*>(args));
    if (release(args) != 0) fault("ProcessFailedEventArgs kept by the host");
  }
}

// Kind 0, the browser process: every web view goes with it. Kind 1, the page's renderer: the latest
// web view shows the error page. Anything else leaves the pages as they are. Every web view the
// process served hears of it, from the message loop.
void failProcess(std::int32_t kind) {
  std::vector<object*> struck;
  if (kind == 0) {
    for (object* core : allCores())
      if (!core->closed) struck.push_back(core);
  } else if (latest[coreKind] && !latest[coreKind]->closed) {
    struck.push_back(latest[coreKind]);
  }
  record("process of kind " + std::to_string(kind) + " ended");
  for (object* core : struck) {
    if (kind == 0) {
      closePage(core);
    } else if (kind == 1) {
      core->errorPage = true;
      if (paintsPages) record("error page shown");
      drawPage(core);
    }
  }
  later([struck, kind] {
    for (object* core : struck) raiseProcessFailed(core, kind);
  });
}

}  // namespace

// A web process ends, as failProcess says; the host hears of it from the message loop.
extern "C" __declspec(dllexport) void standInFailProcess(std::int32_t kind) {
  failProcess(kind);
}
