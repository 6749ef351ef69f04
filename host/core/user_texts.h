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

// The runtime is there but made no view: it failed, or it was not ready in time.
inline constexpr std::string_view viewNotMade = "Kiriwa Line Tetsumado could not start its web view.";
inline constexpr std::string_view viewNotMadeAdvice = "Start the screen saver again.";

// A view whose page could not be shown (it failed to load, its web process kept ending, or it
// did not draw in time).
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
// Why no view was made though the runtime is installed: the runtime's error code ("0x800700AA"),
// or, when code is empty, that it was not ready after seconds.
std::string viewNotMadeReason(std::string_view code, unsigned seconds);
// A show window's text when no view was made; logFile (may be empty) names where the details are.
std::string viewNotMadeLines(std::string_view reason, std::string_view logFile);
// The same in a preview's small picture.
std::string viewNotMadeShort(std::string_view code);
// The settings dialog's notice when no view was made.
std::string viewNotMadeNotice(std::string_view reason, std::string_view logFile);
// A show or preview window's text when its page failed; reason is the engine's own words.
std::string pageNotShownLines(std::string_view reason);
// The reason given when a page did not draw in time, neither at first nor when opened again.
std::string pageNotDrawnReason(unsigned seconds);
// Why a page is not shown when its web process kept ending: ends is how often it ended.
std::string webProcessEndedReason(int ends);
// The settings dialog's notice when settings.json could not be written.
std::string saveFailedNotice(std::string_view folder, std::string_view reason);

}  // namespace tetsumado
