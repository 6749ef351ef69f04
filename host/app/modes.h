#pragma once
// The modes of the screen saver, written once for every operating system.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "arguments.h"
#include "platform.h"
#include "storage.h"

namespace tetsumado {

// The two pages the program carries (see embedded_pages.h).
struct hostPages {
  std::string_view Train;     // written as trainPageName
  std::string_view Settings;  // written as settingsPageName
};

inline constexpr std::string_view dialogTitle = "Kiriwa Line Tetsumado Saver";

// The title of the window the hack opens at a desk, and its size there.
inline constexpr std::string_view deskTitle = "Kiriwa Line Tetsumado";
inline constexpr size deskSize{1280, 720};

// What the show as an XScreenSaver hack is given: facts only the X side knows, and the choices of
// its command line.
struct hackScene {
  // The daemon's window, or the root window, to draw into; 0: a window of our own at a desk.
  windowHandle Window = 0;
  // The seed of the middle cars: the same in every process of one activation, so that processes
  // drawing on neighbouring monitors make one train.
  std::uint64_t CarSeed = 0;
  queryValues Settings;  // the command line's setting flags, over the saved settings (withFlags)
};

// How long a web view may take to be made, and then its train page to draw its first frame, before
// its window says why it shows nothing. Field reports put WebView2 at 1 to 3 s per view on ordinary
// machines, with hangs of 90 s that end in failure and creations that never complete: 15 s is five
// times the slow ordinary case, so a slow disk after boot still gets through, and a hang is told
// long before a user gives up on a black screen. The train page is a local file that draws in well
// under a second; 10 s also covers a machine busy starting several views at once.
inline constexpr std::uint32_t viewReadyMs = 15'000;
inline constexpr std::uint32_t pageDrawnMs = 10'000;

// Each mode returns only when its message loop ends; the process then ends with code 0. The modes
// keep their pages and settings in files, and ask host for everything else.
void runFull(platform& host, storage& files, const hostPages& pages);
void runPreview(platform& host, storage& files, const hostPages& pages, windowHandle parent);
void runConfig(platform& host, storage& files, const hostPages& pages, windowHandle owner);
// The daemon owns input: the hack never ends on input, only when its window goes away (or, at a
// desk, is closed) or a signal ends the process. A window that covers one monitor shows that
// monitor's share of the train.
void runHack(platform& host, storage& files, const hostPages& pages, const hackScene& scene);

// Starts the mode the command line asked for; the process's exit code when the mode returns.
int runLaunch(platform& host, storage& files, const hostPages& pages, const launch& decision);

// The background watchers: they never return, they end the process.
[[noreturn]] void watchInput(platform& host);
[[noreturn]] void watchParent(platform& host, windowHandle parent);

// The settings dialog's message callback: saves on the save message, closes on anything that
// decodes, ignores the rest. A save that fails is no save: the dialog stays open and a notice over
// it says why. Messages that arrive while that notice is open are acted on in order once it is
// answered, never inside it.
void actOnMessage(platform& host, storage& files, windowHandle dialog, std::string_view text);

// The name each line of the log gives the mode.
std::string_view logModeName(const launch& decision);

}  // namespace tetsumado
