/*
 * Builds the texts shown to the user from fixed phrases and a few details such as a code, a reason
 * or a log file. The reason functions give a single sentence, which the longer texts can take as
 * their reason. Those ending in Lines put single line breaks between their parts, and those ending
 * in Notice set off paragraphs with blank lines.
 */
#include "user_texts.h"

namespace tetsumado {

std::string linuxUsage() {
  // A raw string, printed exactly as it stands, so the columns are aligned by hand and a closing
  // parenthesis right before a double quote would end it. The ranges in it are plain text: when
  // the settings table's limits change, they must be changed here too.
  return R"(Usage: tetsumado [/s | /c | /p WINDOW]
       tetsumado --root | --window-id WINDOW | --window  [--dim N] [--clock 12|24]
       tetsumado --idle [--idle-minutes N | --idle-seconds S]
       tetsumado --help | --version

Kiriwa Line Tetsumado: every monitor shows one car's passenger information display.

  /s                the show, full screen on every monitor; a key or a mouse move ends it
  /c                the settings dialog (brightness and clock format)
  /p WINDOW         the show drawn inside the X window WINDOW
  (nothing)         the settings dialog, as on Windows

Starting by itself (the settings dialog's "Start after" turns it on at login):
  --idle            stay in the background and run the show once the session has been idle for
                    the saved minutes; input the session sees ends it; off when the setting is 0.
                    One watch per session: a second one exits at once.
  --idle-minutes N  with --idle: wait N minutes (0 to 120) instead of the saved setting
  --idle-seconds S  with --idle: wait S seconds (1 to 7200), for trying it out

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
  // Ends in its own line break, as linuxUsage does.
  return "tetsumado " + std::string(programVersion()) + " (" + std::string(buildDescription()) + ")\n";
}

std::string runtimeMissingLines() {
  // runtimeMissingNotice starts with these lines, so a change here shows there as well.
  return std::string(runtimeMissing) + "\n" + std::string(runtimeHowToGet);
}

std::string runtimeMissingNotice(std::string_view logFile) {
  std::string text = runtimeMissingLines() + "\n\n" + std::string(runtimeDownloadQuestion);
  // With no log file the whole sentence is left out, so that it never ends without a path.
  if (!logFile.empty()) text += "\n\nDetails are in " + std::string(logFile);
  return text;
}

std::string placeRefusedLines() {
  return std::string(placeRefused) + "\n" + std::string(placeRefusedHowTo);
}

std::string viewNotMadeReason(std::string_view code, unsigned seconds) {
  // An empty code stands for a wait that ran out with no error to name. seconds is used only in
  // that case; with a code it is ignored.
  if (code.empty())
    return "The Microsoft Edge WebView2 Runtime is installed but had not made a view after " +
           std::to_string(seconds) + " seconds.";
  return "The Microsoft Edge WebView2 Runtime is installed but could not make a view (code " +
         std::string(code) + ").";
}

std::string viewNotMadeLines(std::string_view reason, std::string_view logFile) {
  std::string text =
      std::string(viewNotMade) + "\n" + std::string(reason) + "\n" + std::string(viewNotMadeAdvice);
  // The log sentence follows the advice on the same line, while viewNotMadeNotice gives it a
  // paragraph of its own.
  if (!logFile.empty()) text += " Details are in " + std::string(logFile);
  return text;
}

std::string viewNotMadeShort(std::string_view code) {
  // Makes the same choice by an empty code as viewNotMadeReason, but without the waiting time, to
  // stay short.
  return code.empty() ? std::string("WebView2 did not start.") : "WebView2 failed: " + std::string(code);
}

std::string viewNotMadeNotice(std::string_view reason, std::string_view logFile) {
  std::string text =
      std::string(viewNotMade) + "\n" + std::string(reason) + "\n\n" + std::string(viewNotMadeAdvice);
  if (!logFile.empty()) text += "\n\nDetails are in " + std::string(logFile);
  return text;
}

std::string pageNotDrawnReason(unsigned seconds) {
  // The sentence speaks of a second opening, so it holds only after the page has been opened again
  // and has failed again.
  return "It did not draw within " + std::to_string(seconds) + " seconds, nor when opened again.";
}

std::string pageNotShownLines(std::string_view reason) {
  std::string text(pageNotShown);
  // An empty reason adds no line break either, so the text does not end in a blank line.
  if (!reason.empty()) text += "\n" + std::string(reason);
  return text;
}

std::string webProcessEndedReason(int ends) {
  // The wording is plural, which fits processFailures: it first refuses when recent() reaches 3.
  return "Its web process ended " + std::to_string(ends) + " times.";
}

std::string saveFailedNotice(std::string_view folder, std::string_view reason) {
  // The text promises that the settings are unchanged, so it fits only a failed save that left the
  // old ones in place.
  return "Your settings could not be saved in " + std::string(folder) + ": " + std::string(reason) +
         "\n\nThey are as they were. Try again, or Cancel to leave them.";
}

}  // namespace tetsumado
