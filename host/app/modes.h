#pragma once
// The three modes of the screen saver, written once for every operating system.
#include <string_view>

#include "arguments.h"
#include "platform.h"

namespace tetsumado {

// The two pages the program carries (see embedded_pages.h).
struct hostPages {
  std::string_view Train;     // tetsumado.html
  std::string_view Settings;  // settings.html
};

inline constexpr std::string_view dialogTitle = "Kiriwa Line Tetsumado Saver";

// Each mode returns only when its message loop ends; the process then ends with code 0.
void runFull(platform& host, const hostPages& pages);
void runPreview(platform& host, const hostPages& pages, windowHandle parent);
void runConfig(platform& host, const hostPages& pages, windowHandle owner);

// Starts the mode the command line asked for; the process's exit code when the mode returns.
int runLaunch(platform& host, const hostPages& pages, const launch& decision);

// The background watchers: they never return, they end the process.
[[noreturn]] void watchInput(platform& host);
[[noreturn]] void watchParent(platform& host, windowHandle parent);

// The settings dialog's message callback: saves on the save message, closes on anything that
// decodes, ignores the rest. A save that fails is no save: the dialog stays open and a notice over
// it says why.
void actOnMessage(platform& host, windowHandle dialog, std::string_view text);

// The name each line of the log gives the mode.
std::string_view logModeName(const launch& decision);

}  // namespace tetsumado
