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
#include "exported_function.h"
#include "modes.h"
#include "page_store.h"
#include "session_facts.h"
#include "text_conversion.h"
#include "win32_platform.h"

namespace {

// The arguments after the program name, as Windows splits the command line; one that is not
// valid UTF-16 keeps its place as the unreadable argument.
std::vector<std::string> commandArguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(
        tetsumado::win32::utf8From(words[i]).value_or(std::string(tetsumado::unreadableArgument)));
  LocalFree(words);
  return arguments;
}

// Per-monitor aware (v2) where Windows offers it at run time; elsewhere the manifest speaks.
void becomeDpiAware() {
  using setContext = BOOL(WINAPI*)(HANDLE);
  const auto set =
      tetsumado::win32::exportedFunction<setContext>(L"user32.dll", "SetProcessDpiAwarenessContext");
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
  // Where the screen saver was started decides much of what a report from the field means.
  logEvent(sessionLine(win32::currentSession()));
  switch (win32::refusedHere()) {
    case refusedPlace::systemAccount:
      logEvent("running under the system account, where WebView2 does not run");
      break;
    case refusedPlace::signInDesktop:
      logEvent("running on the sign-in desktop, where WebView2 does not run");
      break;
    case refusedPlace::none:
      break;
  }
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
