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

// No web view because of where the screen saver runs: WebView2 does not run on the sign-in
// screen or under the system account, whatever is installed.
inline constexpr std::string_view placeRefused =
    "Kiriwa Line Tetsumado cannot run on the sign-in screen or under the system account: Microsoft Edge "
    "WebView2 does not run there.";
inline constexpr std::string_view placeRefusedHowTo =
    "Choose it as the screen saver of a signed-in user instead.";
inline constexpr std::string_view placeRefusedShort = "Cannot run on the sign-in screen.";

// A view whose page could not be shown (it failed to load, or its web process kept ending).
inline constexpr std::string_view pageNotShown = "Kiriwa Line Tetsumado could not show its page.";

// tetsumado --help (Linux), and the first line of --version.
std::string linuxUsage();
std::string versionLine();

// The two lines a show window draws when it has no web view.
std::string runtimeMissingLines();
// The settings dialog's notice when it has no web view; logFile names where the details are.
std::string runtimeMissingNotice(std::string_view logFile);
// The two lines a show window draws when WebView2 does not run where it was started.
std::string placeRefusedLines();
// A show or preview window's text when its page failed; reason is the engine's own words.
std::string pageNotShownLines(std::string_view reason);
// The settings dialog's notice when settings.json could not be written.
std::string saveFailedNotice(std::string_view folder, std::string_view reason);

}  // namespace tetsumado
