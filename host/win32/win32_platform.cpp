#include "win32_platform.h"

#include <dwmapi.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "error_code.h"
#include "event_log.h"
#include "exported_function.h"
#include "geometry.h"
#include "life.h"
#include "run_later.h"
#include "runtime_loader.h"
#include "session_facts.h"
#include "sight.h"
#include "text_conversion.h"
#include "user_texts.h"
#include "web_view.h"

namespace tetsumado::win32 {

namespace {

constexpr wchar_t className[] = L"TetsumadoSaverWnd";

// Everything the program knows about one host window and its view, on the main thread. Made with
// the window, found from it (its user data) and kept until the process ends: the runtime's
// handlers and posted messages may still name the window.
struct hostWindow {
  bool PointerHidden = false;
  bool TopmostPending = false;  // topmost until it is first the foreground window
  sightFacts Sight;             // whether anyone can see the page
  webview2::webView* View = nullptr;
  messageCallback Heard;  // everything the page posts, from the window's own message loop
  viewCallback Told;      // what becomes of the view
};

// The record of one of our windows; nullptr for any other window, and for ours before
// WM_NCCREATE.
hostWindow* recordOf(HWND window) {
  DWORD process = 0;
  if (!GetWindowThreadProcessId(window, &process) || process != GetCurrentProcessId()) return nullptr;
  return reinterpret_cast<hostWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The settings dialog's owner, disabled while the dialog is up; quit gives it back its input and
// the foreground.
HWND& dialogOwner() {
  static HWND owner = nullptr;
  return owner;
}

// A window that follows its parent's size checks the parent this often: the parent belongs to
// another process, whose size changes reach us by no message.
constexpr UINT followParentTimer = 1;
constexpr UINT followParentMs = 250;

// Page messages wait for the window's own message loop: acting on one may show a notice, and a
// modal loop must not run inside the runtime's event handler.
constexpr UINT pageMessageArrived = WM_APP + 0x31;

// The mode hears on its own copy: what it does may replace the record's callbacks.
void tellMode(HWND window, const viewNews& news) {
  const hostWindow* record = recordOf(window);
  if (!record || !record->Told) return;
  const viewCallback told = record->Told;
  told(news);
}

void deliverPageText(HWND window, const std::string& text) {
  const hostWindow* record = recordOf(window);
  if (!record || !record->Heard) return;
  const messageCallback heard = record->Heard;
  heard(text);
}

// Once per process: which runtime the views come from, and every line the layer reports.
void logRuntimeOnce(const std::filesystem::path& userDataFolder) {
  static const bool logged = [&] {
    webview2::setDiagnosticSink([](const std::string& line) { logEvent(line); });
    for (const std::string& line : webview2::runtimeReport(userDataFolder.wstring())) logEvent(line);
    return true;
  }();
  (void)logged;
}

void showViewTo(const hostWindow& record, bool seen) {
  if (record.View) record.View->showViewTo(seen);
}

// The colours of the pages: light text on black.
constexpr COLORREF reasonText = RGB(0xF4, 0xF5, 0xF9);

HWND hwndOf(windowHandle handle) {
  return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}
windowHandle handleOf(HWND window) {
  return static_cast<windowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

rect rectOf(const RECT& r) {
  return {r.left, r.top, r.right, r.bottom};
}

// Our texts on screen; one that is not UTF-8 shows as nothing rather than as a guess.
std::wstring wideText(std::string_view text) {
  return wideFrom(text).value_or(std::wstring());
}

// A window made topmost until activated (the settings dialog, so that it comes up in front of the
// Screen Saver Settings dialog) is an ordinary window once it is first the foreground window.
void dropTopmost(HWND window) {
  hostWindow* made = recordOf(window);
  if (made && made->TopmostPending && GetForegroundWindow() == window) {
    made->TopmostPending = false;
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
  }
}

void followParent(HWND window) {
  RECT wanted{}, now{};
  if (!GetClientRect(GetParent(window), &wanted) || !GetClientRect(window, &now)) return;
  if (wanted.right != now.right || wanted.bottom != now.bottom)
    SetWindowPos(window, nullptr, 0, 0, wanted.right, wanted.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- whether anyone can see each window's page

// GUID_SESSION_DISPLAY_STATUS: the power setting whose notification says whether this session's
// displays are on, off or dimmed. The console's own setting follows the physical console, which a
// Remote Desktop session or a session switched away from does not show.
constexpr GUID sessionDisplayStatus = {
    0x2b84c20e, 0xad23, 0x4ddf, {0x93, 0xdb, 0x05, 0xff, 0xbd, 0x7e, 0xfc, 0xa5}};

// Changes what is known about the window and tells its view when that changes whether the page
// can be seen.
template <typename change>
void updateSight(HWND window, change apply) {
  hostWindow* record = recordOf(window);
  if (!record) return;
  const bool before = pageSeen(record->Sight);
  apply(record->Sight);
  if (pageSeen(record->Sight) != before) showViewTo(*record, pageSeen(record->Sight));
}

// Windows sends the current state at once and then every change, as WM_POWERBROADCAST.
void watchDisplayPower(HWND window) {
  RegisterPowerSettingNotification(window, &sessionDisplayStatus, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void onPowerSetting(HWND window, const POWERBROADCAST_SETTING* setting) {
  if (!setting || !IsEqualGUID(setting->PowerSetting, sessionDisplayStatus) ||
      setting->DataLength < sizeof(DWORD))
    return;
  DWORD value = 0;
  std::memcpy(&value, setting->Data, sizeof value);
  if (const auto power = displayPowerFrom(value))
    updateSight(window, [&](sightFacts& facts) { facts.DisplaysLit = displaysLit(*power); });
}

// Where WebView2 refuses to run (the sign-in desktop, the system account), that is why a window
// has no view, whatever failed on the way: the text says so instead of what the mode names.
std::string reasonHere(HWND window, std::string_view text) {
  if (refusedHere() == refusedPlace::none) return std::string(text);
  const bool preview = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
  return preview ? std::string(placeRefusedShort) : placeRefusedLines();
}

[[noreturn]] void quitProcess() {
  if (HWND owner = dialogOwner()) {
    EnableWindow(owner, TRUE);
    SetForegroundWindow(owner);
  }
  endOfProgram(0);
  ExitProcess(0);
}

LRESULT CALLBACK wndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      if (const hostWindow* record = recordOf(window); record && record->View) record->View->fitToClient();
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
        updateSight(window, [&](sightFacts& facts) { facts.WindowShown = wParam != SIZE_MINIMIZED; });
      break;
    case WM_NCCREATE:
      // Known before any other message of the window can need it.
      if (void* made = reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams)
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
      break;
    case WM_CREATE:
      watchDisplayPower(window);
      break;
    case WM_TIMER:
      if (wParam == followParentTimer) {
        followParent(window);
        return 0;
      }
      break;
    case WM_SHOWWINDOW:
      updateSight(window, [&](sightFacts& facts) { facts.WindowShown = wParam != FALSE; });
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_POWERSETTINGCHANGE) {
        onPowerSetting(window, reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam));
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) dropTopmost(window);
      break;
    case WM_CLOSE:
      // Closing ends the process; the window is never destroyed by it.
      quitProcess();
    case WM_CTLCOLORSTATIC:
      SetTextColor(reinterpret_cast<HDC>(wParam), reasonText);
      SetBkColor(reinterpret_cast<HDC>(wParam), RGB(0, 0, 0));
      return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
    case pageMessageArrived: {
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
      deliverPageText(window, *text);
      return 0;
    }
    case WM_SETCURSOR:
      if (const hostWindow* record = recordOf(window); record && record->PointerHidden) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
  MONITORINFO info{};
  info.cbSize = sizeof info;  // 40
  RECT area{};
  if (GetMonitorInfoW(monitor, &info)) area = info.rcMonitor;
  reinterpret_cast<std::vector<rect>*>(list)->push_back(rectOf(area));
  return TRUE;
}

// The one window class of every host window, registered before the first window is made.
void registerClassOnce() {
  static const bool registered = [] {
    HINSTANCE self = GetModuleHandleW(nullptr);
    HICON icon = LoadIconW(self, MAKEINTRESOURCEW(1));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = wndProc;
    windowClass.hInstance = self;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hCursor = nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

// Hides the pointer for the whole process, once; the window procedure keeps it hidden over each
// window made with the pointer hidden.
void hidePointerOnce() {
  static const int shown = ShowCursor(FALSE);
  (void)shown;
}

class win32Platform final : public platform {
 public:
  win32Platform() {
    // The mode hears of a view made again as of a first one: being made, then ready or not.
    webview2::setRemakingSink([](HWND window, int) { tellMode(window, {viewEvent::remaking, ""}); });
    webview2::setRecoverySink([](HWND window, webview2::recoveryOutcome what, int ends) {
      if (what == webview2::recoveryOutcome::gaveUp) {
        tellMode(window, {viewEvent::pageFailed, webProcessEndedReason(ends)});
        return;
      }
      // A view made again starts out seen and without the focus, whatever its window's state.
      if (const hostWindow* record = recordOf(window)) {
        if (!pageSeen(record->Sight)) showViewTo(*record, false);
        if (GetForegroundWindow() == window && record->View) record->View->focusView();
      }
      tellMode(window, {viewEvent::ready, ""});
    });
  }

  std::vector<rect> monitors() override {
    std::vector<rect> list;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
    return list;
  }

  rect workArea(windowHandle nearWindow) override {
    HMONITOR monitor = nearWindow != 0 ? MonitorFromWindow(hwndOf(nearWindow), MONITOR_DEFAULTTONEAREST)
                                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return fallbackMonitor;
    return rectOf(info.rcWork);
  }

  std::uint32_t systemDpi() override {
    using getDpiForSystem = UINT(WINAPI*)();
    if (auto get = exportedFunction<getDpiForSystem>(L"user32.dll", "GetDpiForSystem")) return get();
    return 0;
  }

  windowHandle createWindow(const windowSpec& wanted) override {
    registerClassOnce();
    if (wanted.PointerHidden) hidePointerOnce();
    const int width = int(wanted.Bounds.width());
    const int height = int(wanted.Bounds.height());
    const bool ownTopLevel = wanted.Kind == windowKind::dialog || wanted.Kind == windowKind::desk;
    auto* made = new hostWindow;
    made->PointerHidden = wanted.PointerHidden;
    made->TopmostPending = wanted.TopmostUntilActivated && ownTopLevel;
    const DWORD pendingTopmost = made->TopmostPending ? WS_EX_TOPMOST : 0;
    HINSTANCE self = GetModuleHandleW(nullptr);
    HWND window = nullptr;
    switch (wanted.Kind) {
      case windowKind::show:
        window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className, L"",
                                 WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, wanted.Bounds.Left,
                                 wanted.Bounds.Top, width, height, nullptr, nullptr, self, made);
        break;
      case windowKind::preview:
        window =
            CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, wanted.Bounds.Left,
                            wanted.Bounds.Top, width, height, hwndOf(wanted.Parent), nullptr, self, made);
        if (window && wanted.FollowsParentSize) SetTimer(window, followParentTimer, followParentMs, nullptr);
        break;
      case windowKind::dialog:
        window =
            CreateWindowExW(pendingTopmost, className, wideText(wanted.Title).c_str(),
                            WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU, wanted.Bounds.Left,
                            wanted.Bounds.Top, width, height, hwndOf(wanted.Parent), nullptr, self, made);
        // The owner takes no input while the dialog is up, as with any modal dialog.
        if (wanted.Parent != 0) {
          dialogOwner() = hwndOf(wanted.Parent);
          EnableWindow(dialogOwner(), FALSE);
        }
        break;
      case windowKind::desk:
        window = CreateWindowExW(pendingTopmost, className, wideText(wanted.Title).c_str(),
                                 WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                 CW_USEDEFAULT, width, height, nullptr, nullptr, self, made);
        break;
    }
    if (!window) delete made;
    return handleOf(window);
  }

  std::optional<rect> windowRect(windowHandle window) override {
    RECT area{};
    if (!GetWindowRect(hwndOf(window), &area)) return std::nullopt;
    return rectOf(area);
  }

  rect clientRect(windowHandle window) override {
    RECT area{};
    if (!GetClientRect(hwndOf(window), &area)) return {};
    return rectOf(area);
  }

  bool isWindow(windowHandle window) override { return IsWindow(hwndOf(window)) != FALSE; }

  // Windows hands the foreground only to the thread that has it, so borrow that thread's input
  // state for the moment of the switch.
  void bringToFront(windowHandle handle) override {
    HWND window = hwndOf(handle);
    const DWORD self = GetCurrentThreadId();
    const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    const bool attached = foreground != 0 && foreground != self && AttachThreadInput(self, foreground, TRUE);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    SetActiveWindow(window);
    if (attached) AttachThreadInput(self, foreground, FALSE);
  }

  void darkCaption(windowHandle window) override {
    const BOOL dark = TRUE;
    DwmSetWindowAttribute(hwndOf(window), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark, sizeof dark);
  }

  void newView(windowHandle handle, viewSpec wanted) override {
    const HWND window = hwndOf(handle);
    hostWindow* record = recordOf(window);
    if (!record) {
      wanted.Told({viewEvent::failed, "no such window"});
      return;
    }
    record->Heard = std::move(wanted.Heard);
    record->Told = std::move(wanted.Told);
    // WebView2 needs a folder even for a profile that does not last; the fallback's goes with it.
    logRuntimeOnce(wanted.ProfileFolder);
    record->View = webview2::newView(
        window, {.UserDataFolder = wanted.ProfileFolder,
                 .Address = std::move(wanted.Address),
                 .OnMessage =
                     [window](std::string_view text) {
                       PostMessageW(window, pageMessageArrived, 0,
                                    reinterpret_cast<LPARAM>(new std::string(text)));
                     },
                 .OnOutcome =
                     [window, record](const webview2::creationOutcome& outcome) {
                       if (outcome.NoRuntime) return tellMode(window, {viewEvent::noEngine, ""});
                       if (!outcome.Ready)
                         return tellMode(window, {viewEvent::failed, errorCodeText(outcome.Error)});
                       // The runtime makes a view visible; one nobody could see while it was made rests
                       // from the start.
                       if (!pageSeen(record->Sight)) showViewTo(*record, false);
                       tellMode(window, {viewEvent::ready, ""});
                     },
                 .Dialog = wanted.Dialog});
  }

  void reloadView(windowHandle window) override {
    if (const hostWindow* record = recordOf(hwndOf(window)); record && record->View)
      record->View->reloadView();
  }

  void runAfter(std::uint32_t milliseconds, std::function<void()> task) override {
    runLater(milliseconds, std::move(task));
  }

  // A static control of our own, so that the text is the system's and any tool can read it back.
  void showReason(windowHandle handle, std::string_view given) override {
    HWND window = hwndOf(handle);
    const std::string text = reasonHere(window, given);
    // The text takes the view's place for good.
    if (hostWindow* record = recordOf(window); record && record->View) record->View->close();
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    std::wstring lines;
    for (const wchar_t c : wideText(text)) lines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    const int fontHeight = (std::max)(12, (std::min)(40, height / 24));
    HFONT font =
        CreateFontW(-fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    const int margin = (std::max)(4, width / 20);
    RECT measured{0, 0, (std::max)(1, width - 2 * margin), 0};
    HDC context = GetDC(window);
    HGDIOBJ previous = SelectObject(context, font);
    DrawTextW(context, lines.c_str(), int(lines.size()), &measured, DT_CALCRECT | DT_CENTER | DT_WORDBREAK);
    SelectObject(context, previous);
    ReleaseDC(window, context);
    const int textHeight = (std::min)(height, int(measured.bottom - measured.top));
    HWND label = CreateWindowExW(0, L"STATIC", lines.c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, margin,
                                 (height - textHeight) / 2, (std::max)(1, width - 2 * margin), textHeight,
                                 window, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    logEvent("window shows: " + std::string(text));
  }

  void showNotice(windowHandle over, const notice& asked) override {
    const notice shown = asked.Link == runtimeDownloadPage && refusedHere() != refusedPlace::none
                             ? notice{placeRefusedLines(), ""}
                             : asked;
    const UINT buttons = shown.Link.empty() ? MB_OK : MB_YESNO;
    const int answer = MessageBoxW(hwndOf(over), wideText(shown.Text).c_str(), wideText(noticeTitle).c_str(),
                                   buttons | MB_ICONWARNING | MB_SETFOREGROUND);
    const std::optional<std::wstring> link = wideFrom(shown.Link);
    if (answer == IDYES && link)
      ShellExecuteW(nullptr, L"open", link->c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  void focusView(windowHandle window) override {
    if (const hostWindow* record = recordOf(hwndOf(window)); record && record->View)
      record->View->focusView();
  }

  void loop() override {
    MSG message;
    while (static_cast<int>(GetMessageW(&message, nullptr, 0, 0)) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  [[noreturn]] void quit() override { quitProcess(); }
  [[noreturn]] void exitProcess(int code) override {
    endOfProgram(code);
    ExitProcess(UINT(code));
  }

  void startBackground(std::function<void()> task) override { std::thread(std::move(task)).detach(); }

  point pointer() override {
    POINT where{};
    if (!GetCursorPos(&where)) return {};
    return {where.x, where.y};
  }

  // A failed read keeps the tick as it was, so that it cannot look like new input.
  std::uint64_t lastInputTick() override {
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;  // 8
    if (GetLastInputInfo(&info)) lastTick_ = info.dwTime;
    return lastTick_;
  }

  void sleepMs(std::uint32_t milliseconds) override { Sleep(milliseconds); }

 private:
  std::atomic<std::uint64_t> lastTick_{0};
};

}  // namespace

platform& hostPlatform() {
  // Never destroyed: a watcher thread may still use it while the process ends.
  static platform* const shared = new win32Platform;
  return *shared;
}

}  // namespace tetsumado::win32
