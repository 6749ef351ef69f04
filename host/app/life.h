#pragma once
// The program's life, written once for every operating system: the log's first lines, the mode the
// command line asks for (the XScreenSaver hack included), the log's last line and the pages'
// fallback folder removed at the end. Each system's entry does only what its system makes it do
// first (threads, signals, COM) and hands the rest over as a programSystem.
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "modes.h"
#include "platform.h"
#include "storage.h"

namespace tetsumado {

// What a system adds to the program's life.
class programSystem {
 public:
  virtual ~programSystem() = default;

  // Whether the command line (or the environment) asks for the XScreenSaver hack; only X has one.
  virtual bool hackAsked() { return false; }
  // The web engine's name and version, for the log's data folder line; empty when unknown.
  virtual std::string engineVersion() { return {}; }
  // Further lines for the start of the log: where the program runs, as far as it matters.
  virtual std::vector<std::string> placeFacts() { return {}; }
  // Readies the display for the hack or the decision; the reason, for the user and the log, when
  // there is none to show on.
  virtual std::optional<std::string> openDisplay(bool /*hack*/, const launch& /*decision*/) {
    return std::nullopt;
  }
  // The hack's window and choices; asked once the display is open.
  virtual hackScene sceneForHack() { return {}; }

  // The windows, asked once the display is open; the files, asked first.
  virtual platform& windows() = 0;
  virtual storage& files() = 0;
};

// Runs the program with the arguments after its name (UTF-8) and returns its exit code, having
// logged its end and removed the pages' fallback folder (endOfProgram). A preview without a parent
// (launchMode::none) does nothing at all and ends with 0.
int runProgram(programSystem& system, const std::vector<std::string>& arguments, const hostPages& pages);

// The end of the program, whichever way it comes (a mode's loop, quit, exitProcess): the log's last
// line and the pages' fallback folder removed. Nothing before runProgram has begun.
void endOfProgram(int code);

// The arguments as the log names them: each in quotes, "none" for none.
std::string describeArguments(const std::vector<std::string>& arguments);

}  // namespace tetsumado
