#include "user_texts.h"

namespace tetsumado {

std::string linuxUsage() {
  return R"(Usage: tetsumado [/s | /c | /p WINDOW]
       tetsumado --root | --window-id WINDOW | --window  [--dim N] [--clock 12|24]
       tetsumado --help | --version

Kiriwa Line Tetsumado: every monitor shows one car's passenger information display.

  /s                the show, full screen on every monitor; a key or a mouse move ends it
  /c                the settings dialog (brightness and clock format)
  /p WINDOW         the show drawn inside the X window WINDOW
  (nothing)         the settings dialog, as on Windows

XScreenSaver hack options (one or two dashes):
  --root            draw over the root window, or into $XSCREENSAVER_WINDOW
  --window-id ID    draw into the X window ID (decimal or 0x hexadecimal)
  --window          draw into an ordinary window of its own
  --dim N           N % darker than full brightness (0 to 80), instead of the saved setting
  --clock 12|24     the clock format, instead of the saved setting

Settings, the pages and the log (tetsumado.log) are kept in the data folder:
$LOCALAPPDATA/TetsumadoSaver when LOCALAPPDATA is set, else $XDG_DATA_HOME/TetsumadoSaver,
else ~/.local/share/TetsumadoSaver.
)";
}

std::string versionLine() {
  return "tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) + ")\n";
}

std::string runtimeMissingLines() {
  return std::string(runtimeMissing) + "\n" + std::string(runtimeHowToGet);
}

std::string runtimeMissingNotice(std::string_view logFile) {
  std::string text = runtimeMissingLines() + "\n\n" + std::string(runtimeDownloadQuestion);
  if (!logFile.empty()) text += "\n\nDetails are in " + std::string(logFile);
  return text;
}

std::string pageNotShownLines(std::string_view reason) {
  std::string text(pageNotShown);
  if (!reason.empty()) text += "\n" + std::string(reason);
  return text;
}

std::string webProcessEndedLines(int ends) {
  return pageNotShownLines("Its web process ended " + std::to_string(ends) + " times.");
}

std::string saveFailedNotice(std::string_view folder, std::string_view reason) {
  return "Your settings could not be saved in " + std::string(folder) + ": " + std::string(reason) +
         "\n\nThey are as they were. Try again, or Cancel to leave them.";
}

}  // namespace tetsumado
