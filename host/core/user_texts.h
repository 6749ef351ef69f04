#pragma once
// Every text the program shows to a user, spelled here once. Kept short and plain: a user who meets
// one of them is already looking at something that did not work.
#include <string>
#include <string_view>

#include "event_log.h"

namespace tetsumado {

// The title of every notice the program shows over a window.
inline constexpr std::string_view noticeTitle = "Kiriwa Line Tetsumado";

// No web view: the Windows runtime is missing or refused to make a view.
inline constexpr std::string_view runtimeMissing =
    "Kiriwa Line Tetsumado needs the Microsoft Edge WebView2 Runtime.";
inline constexpr std::string_view runtimeHowToGet =
    "Install the Evergreen WebView2 Runtime from Microsoft's WebView2 page, then start the screen saver "
    "again.";
inline constexpr std::string_view runtimeMissingShort = "Needs the WebView2 Runtime.";
inline constexpr std::string_view runtimeDownloadPage =
    "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr std::string_view runtimeDownloadQuestion = "Open Microsoft's WebView2 page now?";

// A view whose page could not be shown (it failed to load, or its web process kept ending).
inline constexpr std::string_view pageNotShown = "Kiriwa Line Tetsumado could not show its page.";

// tetsumado --help (Linux), and the first line of --version.
std::string linuxUsage();
std::string versionLine();

// The two lines a show window draws when it has no web view.
std::string runtimeMissingLines();
// The settings dialog's notice when it has no web view; logFile names where the details are.
std::string runtimeMissingNotice(std::string_view logFile);
// A show or preview window's text when its page failed; reason is the engine's own words.
std::string pageNotShownLines(std::string_view reason);
// The same, when the page's web process kept ending: ends is how often it ended.
std::string webProcessEndedLines(int ends);
// The settings dialog's notice when settings.json could not be written.
std::string saveFailedNotice(std::string_view folder, std::string_view reason);

}  // namespace tetsumado
