// A small Windows program that looks at the screen saver's windows from inside Wine, and plays
// the parts Windows plays around it: the preview's parent window and the dialog's owner.
//
//   probe windows              one line per top-level host window
//   probe close                posts WM_CLOSE to every top-level host window
//   probe parent SCR           makes a parent, runs SCR /p <parent> in it, destroys the parent and
//                              says when (Unix time in microseconds, to set beside the program's log)
//   probe owner SCR            makes an owner, runs SCR /c:<owner>, closes the dialog
//   probe texts                the texts host windows show: their labels, and notices over them
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t hostClass[] = L"TetsumadoSaverWnd";
// How long any one wait may take: Wine starting the program alone can take 20 s on a busy machine.
constexpr DWORD deadlineMs = 60000;

std::string utf8From(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();
  return out;
}

unsigned long long number(HWND window) {
  return reinterpret_cast<std::uintptr_t>(window);
}

void say(const char* format, auto... values) {
  std::printf(format, values...);
  std::printf("\n");
  std::fflush(stdout);
}

BOOL CALLBACK collect(HWND window, LPARAM list) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wstring(name) == hostClass) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

std::vector<HWND> hostWindows() {
  std::vector<HWND> list;
  EnumWindows(collect, reinterpret_cast<LPARAM>(&list));
  return list;
}

void describe(const char* what, HWND window) {
  RECT area{};
  GetWindowRect(window, &area);
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  say("%s %llu rect %ld %ld %ld %ld style %08lx exstyle %08lx owner %llu title %s", what, number(window),
      area.left, area.top, area.right, area.bottom,
      static_cast<unsigned long>(GetWindowLongW(window, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongW(window, GWL_EXSTYLE)), number(GetWindow(window, GW_OWNER)),
      utf8From(title).c_str());
}

// One line of text: line breaks written as \n.
std::string oneLine(HWND window) {
  wchar_t text[2048] = {};
  GetWindowTextW(window, text, 2048);
  std::string out;
  for (const char c : utf8From(text)) {
    if (c == '\r') continue;
    out += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out;
}

BOOL CALLBACK sayLabel(HWND child, LPARAM owner) {
  wchar_t name[64] = {};
  GetClassNameW(child, name, 64);
  if (_wcsicmp(name, L"Static") == 0 && GetWindowTextLengthW(child) > 0)
    say("%s %llu %s", reinterpret_cast<const char*>(owner), number(GetParent(child)), oneLine(child).c_str());
  return TRUE;
}

// Message boxes are dialogs of the system's class, owned by the window they are shown over.
BOOL CALLBACK sayNotice(HWND window, LPARAM) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  HWND owner = GetWindow(window, GW_OWNER);
  wchar_t ownerClass[64] = {};
  if (owner) GetClassNameW(owner, ownerClass, 64);
  if (std::wstring(name) == L"#32770" && std::wstring(ownerClass) == hostClass && IsWindowVisible(window)) {
    say("notice-title %llu %s", number(owner), oneLine(window).c_str());
    EnumChildWindows(window, sayLabel, reinterpret_cast<LPARAM>("notice-text"));
  }
  return TRUE;
}

void pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Pumps messages (another process's windows may send ours some) until ready() or the deadline.
template <typename condition>
bool waitFor(condition ready, DWORD milliseconds) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (!ready()) {
    if (GetTickCount64() > end) return false;
    pump();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  return true;
}

HWND makeWindow(const wchar_t* title, int x, int y, int width, int height) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = L"TetsumadoProbe";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, L"TetsumadoProbe", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width,
                                height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  pump();
  return window;
}

PROCESS_INFORMATION start(const std::wstring& program, const std::wstring& arguments) {
  std::wstring line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    say("error cannot start the program (%lu)", GetLastError());
    ExitProcess(2);
  }
  return process;
}

// Waits for the process while pumping; prints its exit code and how long after `since` it ended.
void reportEnd(const PROCESS_INFORMATION& process, ULONGLONG since) {
  const bool ended =
      waitFor([&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, deadlineMs);
  DWORD code = 259;
  GetExitCodeProcess(process.hProcess, &code);
  say("ended %d code %lu after %llu", ended ? 1 : 0, code, GetTickCount64() - since);
}

int parent(const std::wstring& program) {
  HWND window = makeWindow(L"Probe parent", 100, 100, 400, 300);
  RECT client{};
  GetClientRect(window, &client);
  say("parent %llu client %ld %ld", number(window), client.right, client.bottom);
  const PROCESS_INFORMATION process = start(program, L"/p " + std::to_wstring(number(window)));
  say("program pid %lu", process.dwProcessId);
  HWND child = nullptr;
  // Found as soon as it exists; it is shown at the end of its creation.
  const bool shown = waitFor(
      [&] {
        child = FindWindowExW(window, nullptr, hostClass, nullptr);
        return child != nullptr && IsWindowVisible(child);
      },
      deadlineMs);
  if (!shown) {
    say("error no preview window");
    return 1;
  }
  RECT inside{};
  GetWindowRect(child, &inside);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&inside), 2);
  say("child %ld %ld %ld %ld style %08lx exstyle %08lx", inside.left, inside.top, inside.right, inside.bottom,
      static_cast<unsigned long>(GetWindowLongW(child, GWL_STYLE)),
      static_cast<unsigned long>(GetWindowLongW(child, GWL_EXSTYLE)));
  // The program may still be making its web view; the parent goes away regardless.
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  const ULONGLONG destroyed = GetTickCount64();
  DestroyWindow(window);
  const ULONGLONG sinceWindowsEpoch = (ULONGLONG(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  say("destroyed at %llu us", (sinceWindowsEpoch - 116444736000000000ULL) / 10);
  reportEnd(process, destroyed);
  return 0;
}

int owner(const std::wstring& program) {
  HWND window = makeWindow(L"Probe owner", 200, 100, 800, 600);
  SetForegroundWindow(window);
  say("owner %llu", number(window));
  const PROCESS_INFORMATION process = start(program, L"/c:" + std::to_wstring(number(window)));
  HWND dialog = nullptr;
  const bool opened = waitFor(
      [&] {
        for (HWND candidate : hostWindows())
          if (GetWindow(candidate, GW_OWNER) == window) dialog = candidate;
        return dialog != nullptr && !IsWindowEnabled(window);
      },
      deadlineMs);
  if (dialog == nullptr) {
    say("error no dialog");
    return 1;
  }
  describe("dialog", dialog);
  say("while-open owner-enabled %d", opened ? 0 : 1);
  const ULONGLONG closed = GetTickCount64();
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  reportEnd(process, closed);
  waitFor([&] { return GetForegroundWindow() == window; }, deadlineMs);
  say("after owner-enabled %d owner-foreground %d", IsWindowEnabled(window) ? 1 : 0,
      GetForegroundWindow() == window ? 1 : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::wstring program;
  if (argc > 2) {
    const std::string path = argv[2];
    program.assign(path.begin(), path.end());
  }
  if (mode == "windows") {
    for (HWND window : hostWindows()) describe("window", window);
    return 0;
  }
  if (mode == "close") {
    for (HWND window : hostWindows())
      say("closed %llu %d", number(window), PostMessageW(window, WM_CLOSE, 0, 0) ? 1 : 0);
    return 0;
  }
  if (mode == "texts") {
    for (HWND window : hostWindows()) EnumChildWindows(window, sayLabel, reinterpret_cast<LPARAM>("label"));
    EnumWindows(sayNotice, 0);
    return 0;
  }
  if (mode == "parent") return parent(program);
  if (mode == "owner") return owner(program);
  say("usage: probe windows|close|texts|parent SCR|owner SCR");
  return 2;
}
