// The program's entry: Windows starts it with /s, /p <window>, /c[:<window>] or nothing.
#include <objbase.h>
#include <shellapi.h>
#include <windows.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "embedded_pages.h"
#include "exported_function.h"
#include "life.h"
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

// What Windows adds to the program's life: where the screen saver was started, which decides much
// of what a report from the field means.
class win32System : public tetsumado::programSystem {
 public:
  std::vector<std::string> placeFacts() override {
    using namespace tetsumado;
    std::vector<std::string> facts{sessionLine(win32::currentSession())};
    switch (win32::refusedHere()) {
      case refusedPlace::systemAccount:
        facts.emplace_back("running under the system account, where WebView2 does not run");
        break;
      case refusedPlace::signInDesktop:
        facts.emplace_back("running on the sign-in desktop, where WebView2 does not run");
        break;
      case refusedPlace::none:
        break;
    }
    return facts;
  }
  tetsumado::platform& windows() override { return tetsumado::win32::hostPlatform(); }
  tetsumado::storage& files() override { return tetsumado::systemStorage(); }
};

}  // namespace

int main() {
  // WebView2 needs the main thread to be a single-threaded apartment before anything else.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  becomeDpiAware();
  win32System system;
  return tetsumado::runProgram(system, commandArguments(),
                               {tetsumado::trainPageBytes(), tetsumado::settingsPageBytes()});
}
