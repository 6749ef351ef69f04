// The program's entry: Windows starts it with /s, /p <window>, /c[:<window>] or nothing.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "data_folder.h"
#include "embedded_pages.h"
#include "event_log.h"
#include "modes.h"
#include "page_store.h"
#include "win32_platform.h"

namespace {

std::string utf8From(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(std::size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();
  return out;
}

// The arguments after the program name, as Windows splits the command line.
std::vector<std::string> commandArguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8From(words[i]));
  LocalFree(words);
  return arguments;
}

// Per-monitor aware (v2) where Windows offers it at run time; elsewhere the manifest speaks.
void becomeDpiAware() {
  using setContext = BOOL(WINAPI*)(HANDLE);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return;
  auto set = reinterpret_cast<setContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set != nullptr) set(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4)));
}

void startLogging(const tetsumado::launch& decision, const std::vector<std::string>& arguments) {
  using namespace tetsumado;
  startLog(dataDir() / std::string(logFileName), logModeName(decision));
  std::string described;
  for (const auto& argument : arguments) described += (described.empty() ? "\"" : " \"") + argument + "\"";
  logEvent("start: tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) +
           "), arguments " + (described.empty() ? std::string("none") : described));
  logEvent("data folder " + pathText(dataDir()));
}

}  // namespace

int main() {
  // WebView2 needs the main thread to be a single-threaded apartment before anything else.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  becomeDpiAware();
  const std::vector<std::string> arguments = commandArguments();
  const tetsumado::launch decision = tetsumado::decideLaunch(arguments);
  if (decision.Mode != tetsumado::launchMode::none) startLogging(decision, arguments);
  const tetsumado::hostPages pages{tetsumado::trainPageBytes(), tetsumado::settingsPageBytes()};
  const int code = tetsumado::runLaunch(tetsumado::win32::hostPlatform(), pages, decision);
  // A mode whose loop ended (a preview's window destroyed with its parent) ends here.
  tetsumado::logEvent("ends with code " + std::to_string(code));
  tetsumado::removeFolder(tetsumado::processPages().fallback());
  return code;
}
