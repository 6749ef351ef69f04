/*
 * Frames a run between the log's first and last lines. The storage is published before the log
 * starts and a mode runs, so that endOfProgram, which is given only a code, can still find the
 * fallback folder to remove. The display is opened before the windows are asked for; a failure
 * there ends the run with code 1.
 */
#include "life.h"

#include <atomic>
#include <cstdio>

#include "data_folder.h"
#include "event_log.h"

namespace tetsumado {

namespace {

// The storage of the program running now, for ends that come from inside a mode.
std::atomic<storage*>& runningFiles() {
  static std::atomic<storage*> files{nullptr};
  return files;
}

void ending(int code, const std::string& why) {
  logEvent((why.empty() ? "" : why + "; ") + "ends with code " + std::to_string(code));
  // Null before a run has published its storage and after it is over; then there is no folder to
  // remove.
  if (storage* files = runningFiles().load()) files->removePagesFallback();
}

}  // namespace

std::string describeArguments(const std::vector<std::string>& arguments) {
  std::string text;
  // The arguments /p and 12 become "/p" "12"; a single empty argument becomes "", not none.
  for (const auto& argument : arguments) text += (text.empty() ? "\"" : " \"") + argument + "\"";
  return text.empty() ? "none" : text;
}

void endOfProgram(int code) {
  ending(code, "");
}

int runProgram(programSystem& system, const std::vector<std::string>& arguments, const hostPages& pages) {
  const bool hack = system.hackAsked();
  const launch decision = decideLaunch(arguments);
  // Comes before the storage is touched, so this case leaves no folder or log; a hack goes on
  // whatever the mode.
  if (!hack && decision.Mode == launchMode::none) return 0;

  storage& files = system.files();
  runningFiles().store(&files);
  // Once the run is over nothing may reach its storage: a test's goes before the process does.
  struct forget {
    // Runs on every return below, after the last line is logged; the log was given this storage,
    // so it stops before the pointer is cleared.
    ~forget() {
      stopLog();
      runningFiles().store(nullptr);
    }
  } forgotten;

  const std::filesystem::path folder = files.dataFolder();
  startLog(folder / std::string(logFileName), hack ? "hack" : logModeName(decision), files);
  logEvent("start: tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) +
           "), arguments " + describeArguments(arguments));
  const std::string engine = system.engineVersion();
  logEvent("data folder " + pathText(folder) + (engine.empty() ? "" : ", " + engine));
  for (const std::string& fact : system.placeFacts()) logEvent(fact);

  if (const std::optional<std::string> why = system.openDisplay(hack, decision)) {
    std::fprintf(stderr, "tetsumado: %s\n", why->c_str());
    ending(1, *why);
    return 1;
  }
  platform& host = system.windows();
  int code = 0;
  if (hack)
    runHack(host, files, pages, system.sceneForHack());
  else
    code = runLaunch(host, files, pages, decision);
  endOfProgram(code);
  return code;
}

}  // namespace tetsumado
