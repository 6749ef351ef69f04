// newView against the stand-in runtime, under Wine: the calls it makes, in order and with their
// arguments, the web messages it passes on, and what it does when the runtime fails.
#include "web_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "open_and_wait.h"
#include "process_failures.h"
#include "stand_in.h"

namespace tetsumado::webview2 {
namespace {

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::openAndWait;
using testing::standIn;

// A user name with a space and letters beyond ASCII, as the data folder may have.
const std::wstring userDataFolder = L"C:\\Users\\Jo \u5c71\u7530\\AppData\\Local\\TetsumadoSaver\\WebView2";
const std::string address =
    "file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20";

class NewView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::forgetAllRuntimes();
    testing::registerRuntime(testing::machine32, testing::machineRuntimeFolder());
  }
};

std::vector<std::string> documentedSequence(HWND window, const std::string& bounds) {
  return {
      "CreateWebViewEnvironmentWithOptionsInternal(1, 0, " + testing::utf8(userDataFolder) + ", no options)",
      "Environment.QueryInterface(ICoreWebView2Environment)",
      "Environment.CreateCoreWebView2Controller(" + testing::windowText(window) + ")",
      "Controller.get_CoreWebView2",
      "CoreWebView2.add_WebMessageReceived",
      "CoreWebView2.add_ProcessFailed",
      "Controller.QueryInterface(ICoreWebView2Controller2)",
      "Controller.put_DefaultBackgroundColor(255, 0, 0, 0)",
      "CoreWebView2.get_Settings",
      "Settings.put_AreDefaultContextMenusEnabled(0)",
      "Settings.put_AreDevToolsEnabled(0)",
      "Settings.put_IsZoomControlEnabled(0)",
      "Settings.put_IsStatusBarEnabled(0)",
      "Controller.put_Bounds(" + bounds + ")",
      "CoreWebView2.Navigate(" + address + ")",
  };
}

TEST_F(NewView, MakesTheDocumentedCallsInOrder) {
  const standIn runtime;
  const HWND window = testing::makeWindow(640, 480);
  webView* view = openAndWait(window, userDataFolder, address);
  ASSERT_NE(view, nullptr);
  EXPECT_THAT(runtime.calls(), ElementsAreArray(documentedSequence(window, "0, 0, 640, 480")));
  EXPECT_EQ(runtime.faults(), "");
  EXPECT_TRUE(view->Ready);
  EXPECT_EQ(findView(window), view);
}

TEST_F(NewView, KeepsWhatItUsesAndReleasesTheRest) {
  const standIn runtime;
  ASSERT_NE(openAndWait(testing::makeWindow(300, 200), userDataFolder, address), nullptr);
  // The environment, the controller and the web view are kept for good (the web view also
  // counts the controller's own reference); the settings object and the second controller
  // interface were borrowed and given back.
  EXPECT_EQ(runtime.references("Environment"), 1);
  EXPECT_EQ(runtime.references("Controller"), 1);
  EXPECT_EQ(runtime.references("CoreWebView2"), 2);
  EXPECT_EQ(runtime.references("Settings"), 1);
  EXPECT_EQ(runtime.faults(), "");
}

TEST_F(NewView, FollowsTheClientRectangleAndMovesTheFocus) {
  const standIn runtime;
  const HWND window = testing::makeWindow(640, 480);
  webView* view = openAndWait(window, userDataFolder, address);
  ASSERT_NE(view, nullptr);
  const std::size_t before = runtime.calls().size();
  SetWindowPos(window, nullptr, 0, 0, 1024, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  view->fitToClient();
  view->focusView();
  const std::vector<std::string> calls = runtime.calls();
  EXPECT_THAT(std::vector<std::string>(calls.begin() + before, calls.end()),
              ElementsAreArray({"Controller.put_Bounds(0, 0, 1024, 600)", "Controller.MoveFocus(0)"}));
}

// Like the host's window procedure: a resize sets the web view's bounds once it has a controller,
// and a request posted before the creation resizes the window while the creation is under way.
constexpr UINT resizeLater = WM_APP + 1;
LRESULT CALLBACK resizingWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == resizeLater)
    SetWindowPos(window, nullptr, 0, 0, 500, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (message == WM_SIZE)
    if (webView* view = findView(window)) view->fitToClient();
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(NewView, KeepsTheWindowsRunningWhileItWaits) {
  const standIn runtime;
  const HWND window = testing::makeWindow(640, 480, resizingWindowProcedure);
  PostMessageW(window, resizeLater, 0, 0);
  ASSERT_NE(openAndWait(window, userDataFolder, address), nullptr);
  // The resize ran inside the wait, found no controller yet, and the bounds come out right.
  EXPECT_THAT(runtime.calls(), ElementsAreArray(documentedSequence(window, "0, 0, 500, 300")));
}

TEST_F(NewView, SkipsWhatAnOlderRuntimeDoesNotOffer) {
  struct scenario {
    const char* mode;
    std::vector<std::string> missing;
  };
  const scenario scenarios[] = {
      {"no-controller2", {"Controller.put_DefaultBackgroundColor(255, 0, 0, 0)"}},
      {"no-settings",
       {"Settings.put_AreDefaultContextMenusEnabled(0)", "Settings.put_AreDevToolsEnabled(0)",
        "Settings.put_IsZoomControlEnabled(0)", "Settings.put_IsStatusBarEnabled(0)"}},
  };
  for (const scenario& each : scenarios) {
    SCOPED_TRACE(each.mode);
    const standIn runtime(each.mode);
    const HWND window = testing::makeWindow(320, 240);
    ASSERT_NE(openAndWait(window, userDataFolder, address), nullptr);
    std::vector<std::string> expected;
    for (const std::string& call : documentedSequence(window, "0, 0, 320, 240"))
      if (std::find(each.missing.begin(), each.missing.end(), call) == each.missing.end())
        expected.push_back(call);
    EXPECT_THAT(runtime.calls(), ElementsAreArray(expected));
  }
}

struct messageCase {
  const char* name;
  const wchar_t* source;
  const wchar_t* text;  // null: the page posted something that is not a string
  std::vector<std::string> received;
};

TEST_F(NewView, PassesOnMessagesOnlyFromItsOwnPage) {
  const messageCase cases[] = {
      {"a string from the page",
       L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20",
       L"{\"action\":\"save\",\"dim\":20}",
       {"{\"action\":\"save\",\"dim\":20}"}},
      {"text beyond ASCII arrives as UTF-8",
       L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html",
       L"\u6697\u3055 \u00e9 \U0001F683",
       {"\xE6\x9A\x97\xE3\x81\x95 \xC3\xA9 \xF0\x9F\x9A\x83"}},
      {"the browser's own spelling of the page's address",
       L"file:///c:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/Settings.html?clock=12&dim=20#top",
       L"x",
       {"x"}},
      {"text with an unpaired surrogate arrives as empty text",
       L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html",
       L"{\"action\":\"save\",\"dim\":20,\"clock\":\"1\xD800"
       L"2\"}",
       {""}},
      {"not a string arrives as empty text",
       L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20",
       nullptr,
       {""}},
      {"another page of the data folder",
       L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/tetsumado.html",
       L"{\"action\":\"save\"}",
       {}},
      {"a page on the web", L"https://example.com/settings.html", L"{\"action\":\"save\"}", {}},
      {"no sender", L"", L"{\"action\":\"save\"}", {}},
  };
  for (const messageCase& each : cases) {
    SCOPED_TRACE(each.name);
    standIn runtime;
    std::vector<std::string> received;
    ASSERT_NE(openAndWait(testing::makeWindow(200, 100), userDataFolder, address,
                          [&](std::string_view text) { received.emplace_back(text); }),
              nullptr);
    runtime.deliver(each.source, each.text);
    EXPECT_THAT(received, ElementsAreArray(each.received));
    EXPECT_EQ(runtime.faults(), "");
  }
}

// The runtime spells the page's address its own way (Chromium's, as measured; see the stand-in):
// Save and Cancel still come through for folders with spaces, '#', '%', letters beyond ASCII and
// a lower-case drive letter, whether we escaped the path ourselves or not.
TEST_F(NewView, TakesItsPagesMessagesHoweverTheRuntimeSpellsTheAddress) {
  const struct {
    const char* opened;
    const char* spelled;  // by the runtime
  } cases[] = {
      {"file:///c:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20",
       "file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20"},
      {"file:///C:/Users/No%23%201%20100%25/AppData/Local/TetsumadoSaver/settings.html?dim=5",
       "file:///C:/Users/No%23%201%20100%25/AppData/Local/TetsumadoSaver/settings.html?dim=5"},
      {"file:///d:/J%C3%BCrgen%20%C5%8Ctsuka%20%E6%97%A5%E6%9C%AC/TetsumadoSaver/settings.html",
       "file:///D:/J%C3%BCrgen%20%C5%8Ctsuka%20%E6%97%A5%E6%9C%AC/TetsumadoSaver/settings.html"},
      {"file:///c:/j%c3%bcrgen/tetsumadosaver/settings.html",
       "file:///C:/j%c3%bcrgen/tetsumadosaver/settings.html"},
      {"file:///c:/Users/Jo Ann/J\xC3\xBCrgen {1}/TetsumadoSaver/settings.html",
       "file:///C:/Users/Jo%20Ann/J%C3%BCrgen%20%7B1%7D/TetsumadoSaver/settings.html"},
      {"file://localhost/c:/Users/TetsumadoSaver\\settings.html",
       "file:///C:/Users/TetsumadoSaver/settings.html"},
      // A data folder on a share, as fileURL writes it and as older code wrote it.
      {"file://fileserver/home$/Jo%20Ann/TetsumadoSaver/settings.html?dim=5",
       "file://fileserver/home$/Jo%20Ann/TetsumadoSaver/settings.html?dim=5"},
      {"file://///FileServer/home$/Jo%20Ann/TetsumadoSaver/settings.html",
       "file://fileserver/home$/Jo%20Ann/TetsumadoSaver/settings.html"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.opened);
    standIn runtime;
    std::vector<std::string> received;
    ASSERT_NE(openAndWait(testing::makeWindow(200, 100), userDataFolder, each.opened,
                          [&](std::string_view text) { received.emplace_back(text); }),
              nullptr);
    EXPECT_EQ(runtime.document(), each.spelled);
    runtime.deliver(nullptr, L"{\"action\":\"save\",\"dim\":20}");
    runtime.deliver(nullptr, L"{\"action\":\"cancel\"}");
    EXPECT_THAT(received, ElementsAreArray({"{\"action\":\"save\",\"dim\":20}", "{\"action\":\"cancel\"}"}));
    EXPECT_THAT(runtime.calls(), Contains("CoreWebView2.get_Source"));
    EXPECT_EQ(runtime.faults(), "");
  }
}

// A message whose sender is not the view's top document, as the runtime reports it, is dropped
// even when its address names our page.
TEST_F(NewView, DropsMessagesFromAnythingButTheTopDocument) {
  standIn runtime;
  std::vector<std::string> received;
  ASSERT_NE(openAndWait(testing::makeWindow(200, 100), userDataFolder, address,
                        [&](std::string_view text) { received.emplace_back(text); }),
            nullptr);
  runtime.deliverBeside(L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/tetsumado.html",
                        L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html",
                        L"{\"action\":\"save\"}");
  EXPECT_THAT(received, IsEmpty());
  EXPECT_EQ(runtime.faults(), "");
}

TEST_F(NewView, WithoutACallbackIgnoresMessagesUnread) {
  standIn runtime;
  ASSERT_NE(openAndWait(testing::makeWindow(200, 100), userDataFolder, address), nullptr);
  runtime.deliver(L"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", L"hello");
  EXPECT_THAT(runtime.calls(), Not(Contains(HasSubstr("WebMessageReceivedEventArgs"))));
  EXPECT_EQ(runtime.faults(), "");
}

// ---- failures before the runtime accepts the creation: a diagnostic, no view, the mode goes on

struct startFailure {
  const char* name;
  void (*arrange)();
  const char* mode;
  const char* diagnostic;
};

TEST_F(NewView, ReturnsNothingWhenTheRuntimeCannotStart) {
  const startFailure failures[] = {
      {"no runtime registered", [] { testing::forgetAllRuntimes(); }, "ok",
       "tetsumado: no installed WebView2 runtime was found\n"},
      {"the registered folder was removed",
       [] {
         testing::forgetAllRuntimes();
         testing::registerRuntime(testing::machine32, testing::machineRuntimeFolder() + L"-removed");
       },
       "ok", "tetsumado: no installed WebView2 runtime was found\n"},
      {"the registered library is not a library",
       [] {
         const std::wstring folder = testing::programFolder() + L"\\stand-in-runtime\\damaged\\130.0.0.0";
         std::filesystem::create_directories(std::filesystem::path(testing::libraryIn(folder)).parent_path());
         std::ofstream(std::filesystem::path(testing::libraryIn(folder))) << "not a library";
         testing::forgetAllRuntimes();
         testing::registerRuntime(testing::machine32, folder);
       },
       "ok", "tetsumado: the WebView2 runtime library could not be loaded (0x800700C1)\n"},
      {"the creation export refuses",
       [] {
         testing::forgetAllRuntimes();
         testing::registerRuntime(testing::machine32, testing::machineRuntimeFolder());
       },
       "export-fails", "tetsumado: the WebView2 runtime refused to create an environment (0x80070005)\n"},
  };
  for (const startFailure& each : failures) {
    SCOPED_TRACE(each.name);
    const standIn runtime(each.mode);
    each.arrange();
    const HWND window = testing::makeWindow(200, 100);
    ::testing::internal::CaptureStderr();
    webView* view = openAndWait(window, userDataFolder, address);
    const std::string diagnostic = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(diagnostic, each.diagnostic);
    ASSERT_NE(findView(window), nullptr);
    EXPECT_FALSE(findView(window)->hasController());
    EXPECT_TRUE(IsWindow(window));
    // The record without a controller takes resizes and focus requests quietly.
    findView(window)->fitToClient();
    findView(window)->focusView();
    EXPECT_EQ(runtime.faults(), "");
  }
}

TEST_F(NewView, AnAddressThatIsNotUtf8OpensNothing) {
  const standIn runtime;
  const HWND window = testing::makeWindow(200, 100);
  ::testing::internal::CaptureStderr();
  webView* view = openAndWait(window, userDataFolder, "file:///C:/Users/Jo/\xC3(/settings.html");
  const std::string diagnostic = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(view, nullptr);
  EXPECT_EQ(diagnostic, "tetsumado: the page address is not UTF-8 text\n");
  EXPECT_THAT(runtime.calls(), IsEmpty());
  ASSERT_NE(findView(window), nullptr);
  EXPECT_FALSE(findView(window)->hasController());
}

TEST_F(NewView, AWindowItNeverSawHasNoRecord) {
  EXPECT_EQ(findView(testing::makeWindow(10, 10)), nullptr);
}

// newView runs no loop of its own: it returns before the runtime is even asked, and a quit message
// posted before it stays for the caller's loop.
TEST_F(NewView, WaitsForNothingAndLeavesTheQuitMessageToTheCallersLoop) {
  const standIn runtime("never-completes");
  const HWND window = testing::makeWindow(200, 100);
  PostQuitMessage(7);
  bool told = false;
  webView* view =
      newView(window, {userDataFolder, address, {}, [&told](const creationOutcome&) { told = true; }});
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->Ready);
  EXPECT_FALSE(told);
  EXPECT_THAT(runtime.calls(), IsEmpty());
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
  view->close();
}

// ---- failures reported by a completion: a diagnostic, no view, and the window left to say why

struct completionFailure {
  const char* mode;
  const char* diagnostic;
};

TEST_F(NewView, ReturnsNothingWhenACompletionReportsFailure) {
  const completionFailure failures[] = {
      {"environment-fails", "^tetsumado: WebView2 could not create its environment \\(0x80004005\\)\r?\n$"},
      {"controller-fails",
       "^tetsumado: WebView2 could not create the web view's controller \\(0x80004004\\)\r?\n$"},
      {"controller-refused",
       "^tetsumado: WebView2 could not start creating the web view's controller \\(0x80070057\\)\r?\n$"},
      {"no-core-web-view",
       "^tetsumado: WebView2 could not hand over the core web view \\(0x8000FFFF\\)\r?\n$"},
  };
  for (const completionFailure& each : failures) {
    SCOPED_TRACE(each.mode);
    const standIn runtime(each.mode);
    const HWND window = testing::makeWindow(200, 100);
    ::testing::internal::CaptureStderr();
    webView* view = openAndWait(window, userDataFolder, address);
    const std::string diagnostic = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view, nullptr);
    EXPECT_THAT(diagnostic, ::testing::ContainsRegex(each.diagnostic));
    ASSERT_NE(findView(window), nullptr);
    // Nothing of the runtime is left over the window, which stays for the host to fill.
    EXPECT_FALSE(findView(window)->hasController());
    EXPECT_TRUE(IsWindow(window));
    EXPECT_THAT(runtime.calls(), Not(Contains(HasSubstr("Navigate"))));
    EXPECT_EQ(runtime.faults(), "");
  }
}

// ---- slow and troubled runtimes: a second chance, and views that come up side by side

// The diagnostic sink's lines (the host's log) while it is alive.
class sinkLines {
 public:
  sinkLines() {
    setDiagnosticSink([this](const std::string& line) { lines_.push_back(line); });
  }
  ~sinkLines() { setDiagnosticSink({}); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

long countOf(const std::vector<std::string>& calls, const std::string& start) {
  return std::count_if(calls.begin(), calls.end(),
                       [&](const std::string& call) { return call.rfind(start, 0) == 0; });
}

struct retryCase {
  const char* mode;
  bool ready;
  long environments;         // creations the runtime was asked for
  const char* firstFailure;  // the log's line of the first attempt's failure, as a pattern
  const char* lastWords;     // standard error
};

TEST_F(NewView, TriesAFailedCreationAgainAFewTimes) {
  const retryCase cases[] = {
      {"environment-fails-once", true, 2,
       "^WebView2 attempt 1 of 3: environment failed after \\d+ ms \\(0x80004005\\)$", ""},
      {"busy-once", true, 2, "^WebView2 attempt 1 of 3: environment failed after \\d+ ms \\(0x800700AA\\)$",
       ""},
      {"controller-fails-once", true, 2,
       "^WebView2 attempt 1 of 3: controller failed after \\d+ ms \\(0x80004004\\)$", ""},
      {"busy", false, 3, "^WebView2 attempt 1 of 3: environment failed after \\d+ ms \\(0x800700AA\\)$",
       "tetsumado: WebView2 could not create its environment (0x800700AA)\n"},
  };
  for (const retryCase& each : cases) {
    SCOPED_TRACE(each.mode);
    const standIn runtime(each.mode);
    const sinkLines log;
    const HWND window = testing::makeWindow(320, 240);
    creationOutcome outcome;
    ::testing::internal::CaptureStderr();
    webView* view = openAndWait(window, userDataFolder, address, {}, &outcome);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(view != nullptr, each.ready);
    EXPECT_EQ(outcome.Ready, each.ready);
    EXPECT_FALSE(outcome.NoRuntime);
    if (!each.ready) {
      EXPECT_EQ(outcome.Error, static_cast<HRESULT>(0x800700AA));
    }
    EXPECT_EQ(stderrText, each.lastWords);
    const std::vector<std::string> calls = runtime.calls();
    EXPECT_EQ(countOf(calls, "CreateWebViewEnvironmentWithOptionsInternal("), each.environments);
    EXPECT_EQ(countOf(calls, "CoreWebView2.Navigate("), each.ready ? 1 : 0);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_THAT(log.lines(), Contains(::testing::MatchesRegex(each.firstFailure)));
    if (each.ready) {
      EXPECT_THAT(log.lines().back(),
                  ::testing::MatchesRegex("^WebView2 attempt 2 of 3: controller ready in \\d+ ms$"));
    }
    EXPECT_EQ(runtime.faults(), "");
  }
}

TEST_F(NewView, WithoutARuntimeTriesNothingAgain) {
  const standIn runtime;
  testing::forgetAllRuntimes();
  creationOutcome outcome;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(openAndWait(testing::makeWindow(200, 100), userDataFolder, address, {}, &outcome), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tetsumado: no installed WebView2 runtime was found\n");
  EXPECT_TRUE(outcome.NoRuntime);
  EXPECT_THAT(runtime.calls(), IsEmpty());
}

// Both views are asked for before either is ready: a slow one holds up no other.
TEST_F(NewView, ViewsComeUpSideBySide) {
  const standIn runtime("environment-late:300");
  const HWND first = testing::makeWindow(200, 100);
  const HWND second = testing::makeWindow(200, 100);
  int ready = 0;
  newView(first, {userDataFolder, address, {}, [&](const creationOutcome& made) { ready += made.Ready; }});
  ASSERT_NE(openAndWait(second, userDataFolder, address), nullptr);
  const std::vector<std::string> calls = runtime.calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_THAT(calls[0], HasSubstr("CreateWebViewEnvironmentWithOptionsInternal("));
  EXPECT_THAT(calls[1], HasSubstr("CreateWebViewEnvironmentWithOptionsInternal("));
  // The first window's view is done by now too, or arrives with the next messages.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  MSG message;
  while (ready == 0 && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  EXPECT_EQ(ready, 1);
  EXPECT_TRUE(findView(first)->Ready);
}

TEST_F(NewView, ReloadsAndClosesOnRequest) {
  const standIn runtime;
  const HWND window = testing::makeWindow(200, 100);
  webView* view = openAndWait(window, userDataFolder, address);
  ASSERT_NE(view, nullptr);
  const std::size_t before = runtime.calls().size();
  view->reloadView();
  view->close();
  view->reloadView();
  const std::vector<std::string> calls = runtime.calls();
  EXPECT_THAT(std::vector<std::string>(calls.begin() + before, calls.end()),
              ElementsAreArray({"CoreWebView2.Reload", "Controller.Close"}));
  EXPECT_FALSE(view->hasController());
  EXPECT_EQ(runtime.faults(), "");
}

// A view the host gave up on while it was being made never shows, and the host hears nothing more
// of it.
TEST_F(NewView, AViewGivenUpWhileBeingMadeNeverShows) {
  const standIn runtime("environment-late:200");
  const HWND window = testing::makeWindow(200, 100);
  bool told = false;
  webView* view =
      newView(window, {userDataFolder, address, {}, [&told](const creationOutcome&) { told = true; }});
  // Once the environment was asked for, give up, with no message run in between (its completion is
  // one, however soon it comes); a second view, made after, marks the time.
  const ULONGLONG deadline = GetTickCount64() + 60000;
  MSG message;
  while (runtime.calls().empty() && GetTickCount64() < deadline) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (runtime.calls().empty() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageW(&message);
  }
  view->close();
  ASSERT_NE(openAndWait(testing::makeWindow(200, 100), userDataFolder, address), nullptr);
  EXPECT_FALSE(told);
  EXPECT_FALSE(view->hasController());
  EXPECT_EQ(countOf(runtime.calls(), "CoreWebView2.Navigate("), 1);
}

// What the layer wrote to standard error since CaptureStderr, its lines ending in \n alone.
std::string capturedLines() {
  std::string text = ::testing::internal::GetCapturedStderr();
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// ---- the dialog's view takes none of the browser's own keys

TEST_F(NewView, SwitchesOffTheBrowsersKeysInADialogOnly) {
  const standIn runtime;
  const HWND dialog = testing::makeWindow(640, 480);
  ASSERT_NE(openAndWait(dialog, userDataFolder, address, {}, nullptr, true), nullptr);
  std::vector<std::string> expected = documentedSequence(dialog, "0, 0, 640, 480");
  const auto after = std::find(expected.begin(), expected.end(), "Settings.put_IsStatusBarEnabled(0)");
  ASSERT_NE(after, expected.end());
  expected.insert(after + 1, {"Settings.QueryInterface(ICoreWebView2Settings3)",
                              "Settings.put_AreBrowserAcceleratorKeysEnabled(0)"});
  EXPECT_THAT(runtime.calls(), ElementsAreArray(expected));
  EXPECT_EQ(runtime.references("Settings"), 1);
  EXPECT_EQ(runtime.faults(), "");
}

TEST_F(NewView, ARuntimeWithoutTheKeySettingStillMakesTheDialogsView) {
  const standIn runtime("no-settings3");
  const HWND dialog = testing::makeWindow(640, 480);
  ::testing::internal::CaptureStderr();
  ASSERT_NE(openAndWait(dialog, userDataFolder, address, {}, nullptr, true), nullptr);
  EXPECT_EQ(capturedLines(),
            "tetsumado: this WebView2 runtime cannot switch off the browser's keys in the dialog\n");
  EXPECT_THAT(runtime.calls(), Not(Contains(HasSubstr("put_AreBrowserAcceleratorKeysEnabled"))));
  EXPECT_THAT(runtime.calls(), Contains("CoreWebView2.Navigate(" + address + ")"));
}

// ---- web processes that end

struct heardOutcome {
  HWND window;
  recoveryOutcome what;
  int ends;
  bool operator==(const heardOutcome&) const = default;
};

class ProcessEnds : public NewView {
 protected:
  void SetUp() override {
    NewView::SetUp();
    setRecoverySink([this](HWND window, recoveryOutcome what, int ends) {
      heard_.push_back({window, what, ends});
    });
  }
  void TearDown() override {
    setRecoverySink({});
    setRemakingSink({});
  }

  // Ends a process of the kind and runs the loop until the layer has answered it as expected.
  void endAndWait(const standIn& runtime, int kind, const std::function<bool()>& answered) {
    runtime.failProcess(kind);
    ASSERT_TRUE(runtime.runLoopUntil(answered)) << "no answer to the end of a process of kind " << kind;
  }

  std::vector<heardOutcome> heard_;
};

TEST_F(ProcessEnds, ARendererThatEndsOrHangsLoadsThePageAgain) {
  const struct {
    int kind;
    const char* diagnostic;
  } cases[] = {
      {1, "tetsumado: the web view's renderer ended (1 within 60 s): loading the page again\n"},
      {2, "tetsumado: the web view's renderer stopped responding (1 within 60 s): loading the page again\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.kind);
    const standIn runtime;
    const HWND window = testing::makeWindow(320, 240);
    webView* view = openAndWait(window, userDataFolder, address);
    ASSERT_NE(view, nullptr);
    ::testing::internal::CaptureStderr();
    endAndWait(runtime, each.kind, [&] { return runtime.count("CoreWebView2.Reload") == 1; });
    EXPECT_EQ(capturedLines(), each.diagnostic);
    EXPECT_TRUE(view->hasController());
    EXPECT_THAT(runtime.calls(), Not(Contains("Controller.Close")));
    EXPECT_TRUE(heard_.empty());
    EXPECT_EQ(runtime.faults(), "");
  }
}

TEST_F(ProcessEnds, OtherProcessesThatEndAreOnlyLogged) {
  const standIn runtime;
  webView* view = openAndWait(testing::makeWindow(320, 240), userDataFolder, address);
  ASSERT_NE(view, nullptr);
  ::testing::internal::CaptureStderr();
  long heardOf = 0;
  for (const int kind : {3, 6, 9, 42}) {
    ++heardOf;
    endAndWait(runtime, kind,
               [&] { return runtime.count("ProcessFailedEventArgs.get_ProcessFailedKind") >= heardOf; });
  }
  // A renderer's end afterwards is the first one to count, and the only one to reload the page.
  endAndWait(runtime, 1, [&] { return runtime.count("CoreWebView2.Reload") == 1; });
  EXPECT_EQ(capturedLines(),
            "tetsumado: the web view's renderer of a frame ended\n"
            "tetsumado: the web view's GPU process ended\n"
            "tetsumado: the web view's process of an unknown kind ended\n"
            "tetsumado: the web view's process of an unknown kind ended\n"
            "tetsumado: the web view's renderer ended (1 within 60 s): loading the page again\n");
  EXPECT_EQ(runtime.count("CoreWebView2.Reload"), 1);
  EXPECT_TRUE(view->hasController());
  EXPECT_TRUE(heard_.empty());
}

TEST_F(ProcessEnds, ABrowserProcessThatEndsHasTheViewMadeAgain) {
  standIn runtime;
  const HWND window = testing::makeWindow(640, 480);
  std::vector<std::string> received;
  webView* view = openAndWait(window, userDataFolder, address,
                              [&](std::string_view text) { received.emplace_back(text); });
  ASSERT_NE(view, nullptr);
  const std::size_t before = runtime.calls().size();
  ::testing::internal::CaptureStderr();
  endAndWait(runtime, 0, [&] { return !heard_.empty(); });
  EXPECT_EQ(capturedLines(),
            "tetsumado: the web view's browser process ended (1 within 60 s): making the view again\n");
  EXPECT_THAT(heard_, ElementsAreArray({heardOutcome{window, recoveryOutcome::madeAgain, 1}}));
  // The old view is closed and given back, and a new one is made the way the first one was.
  const std::vector<std::string> calls = runtime.calls();
  std::vector<std::string> after(calls.begin() + before, calls.end());
  const auto made = std::find(after.begin(), after.end(), "Controller.Close");
  ASSERT_NE(made, after.end());
  EXPECT_THAT(std::vector<std::string>(made + 1, after.end()),
              ElementsAreArray(documentedSequence(window, "0, 0, 640, 480")));
  EXPECT_TRUE(view->hasController());
  EXPECT_EQ(findView(window), view);
  EXPECT_EQ(runtime.references("Controller"), 1);
  // The page of the new view still speaks to the host.
  runtime.deliver(nullptr, L"{\"action\":\"cancel\"}");
  EXPECT_THAT(received, ElementsAreArray({"{\"action\":\"cancel\"}"}));
  EXPECT_EQ(runtime.faults(), "");
}

TEST_F(ProcessEnds, TheThirdEndInAMinuteIsGivenUpOn) {
  const struct {
    const char* name;
    std::vector<int> kinds;
    const char* lastDiagnostic;
  } cases[] = {
      {"the renderer",
       {1, 1, 1},
       "tetsumado: the web view's renderer ended (3 within 60 s): giving up, the window says why\n"},
      {"the renderer hangs",
       {2, 1, 2},
       "tetsumado: the web view's renderer stopped responding (3 within 60 s): giving up, the window says "
       "why\n"},
      {"the browser process",
       {0, 1, 0},
       "tetsumado: the web view's browser process ended (3 within 60 s): giving up, the window says why\n"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // The layer counts ends by the real clock: a run whose ends did not all come within the span (a
    // machine held up for a minute) shows nothing, and is run again.
    for (int run = 1;; ++run) {
      heard_.clear();
      const standIn runtime;
      const HWND window = testing::makeWindow(320, 240);
      webView* view = openAndWait(window, userDataFolder, address);
      ASSERT_NE(view, nullptr);
      std::string diagnostics;
      const ULONGLONG firstEnd = GetTickCount64();
      for (std::size_t i = 0; i < each.kinds.size(); ++i) {
        const bool last = i + 1 == each.kinds.size();
        const long reloads = runtime.count("CoreWebView2.Reload");
        const std::size_t outcomes = heard_.size();
        ::testing::internal::CaptureStderr();
        // The last end is answered one way or the other; which way, the checks below say.
        endAndWait(runtime, each.kinds[i], [&] {
          const bool told = heard_.size() > outcomes;
          const bool reloaded = runtime.count("CoreWebView2.Reload") > reloads;
          return last ? told || reloaded : each.kinds[i] == 0 ? told : reloaded;
        });
        diagnostics = capturedLines();
      }
      if (GetTickCount64() - firstEnd >= processFailureSpanMs) {
        ASSERT_LT(run, 3) << "every run took longer than the span";
        continue;
      }
      EXPECT_EQ(diagnostics, each.lastDiagnostic);
      ASSERT_FALSE(heard_.empty());
      EXPECT_EQ(heard_.back(), (heardOutcome{window, recoveryOutcome::gaveUp, 3}));
      // The view is closed; the window is the host's to fill, and what it is told no longer reaches
      // the runtime.
      EXPECT_FALSE(view->hasController());
      EXPECT_EQ(runtime.calls().back(), "Controller.Close");
      view->fitToClient();
      view->showViewTo(true);
      EXPECT_EQ(runtime.calls().back(), "Controller.Close");
      EXPECT_EQ(runtime.faults(), "");
      break;
    }
  }
}

// A view made again goes the way of a first one (its attempts counted afresh), and the host hears
// that it is being made before it hears that it was.
TEST_F(ProcessEnds, AViewMadeAgainIsMadeAsAFirstOne) {
  const standIn runtime;
  const HWND window = testing::makeWindow(320, 240);
  webView* view = openAndWait(window, userDataFolder, address);
  ASSERT_NE(view, nullptr);
  std::vector<std::string> order;
  setRemakingSink([&](HWND made, int ends) {
    order.push_back(testing::windowText(made) + " making " + std::to_string(ends));
  });
  setRecoverySink([&](HWND made, recoveryOutcome what, int ends) {
    order.push_back(testing::windowText(made) +
                    (what == recoveryOutcome::madeAgain ? " made " : " gave up ") + std::to_string(ends));
  });
  const sinkLines log;
  endAndWait(runtime, 0, [&] { return order.size() == 2; });
  setRemakingSink({});
  const std::string name = testing::windowText(window);
  EXPECT_THAT(order, ElementsAreArray({name + " making 1", name + " made 1"}));
  EXPECT_THAT(log.lines(),
              Contains(::testing::MatchesRegex("^WebView2 attempt 1 of 3: controller ready in \\d+ ms$")));
  EXPECT_THAT(log.lines(), Not(Contains(HasSubstr("attempt 2"))));
  EXPECT_TRUE(view->hasController());
  EXPECT_EQ(runtime.faults(), "");
}

TEST_F(ProcessEnds, AViewThatCannotBeMadeAgainIsGivenUpOn) {
  const standIn runtime;
  const HWND window = testing::makeWindow(320, 240);
  webView* view = openAndWait(window, userDataFolder, address);
  ASSERT_NE(view, nullptr);
  testing::forgetAllRuntimes();
  ::testing::internal::CaptureStderr();
  endAndWait(runtime, 0, [&] { return !heard_.empty(); });
  EXPECT_EQ(capturedLines(),
            "tetsumado: the web view's browser process ended (1 within 60 s): making the view again\n"
            "tetsumado: no installed WebView2 runtime was found\n"
            "tetsumado: WebView2 could not make the view again\n");
  EXPECT_THAT(heard_, ElementsAreArray({heardOutcome{window, recoveryOutcome::gaveUp, 1}}));
  EXPECT_FALSE(view->hasController());
  EXPECT_EQ(countOf(runtime.calls(), "CreateWebViewEnvironmentWithOptionsInternal("), 1);
}

// The host may give the view up on hearing that it is being made again: then it is not made.
TEST_F(ProcessEnds, AViewGivenUpAsItIsMadeAgainIsNotMade) {
  const standIn runtime;
  webView* view = openAndWait(testing::makeWindow(320, 240), userDataFolder, address);
  ASSERT_NE(view, nullptr);
  bool making = false;
  setRemakingSink([&](HWND, int) {
    making = true;
    view->close();
  });
  ::testing::internal::CaptureStderr();
  endAndWait(runtime, 0, [&] { return making; });
  setRemakingSink({});
  capturedLines();
  // A second view, made after, marks the time.
  ASSERT_NE(openAndWait(testing::makeWindow(320, 240), userDataFolder, address), nullptr);
  EXPECT_EQ(countOf(runtime.calls(), "CreateWebViewEnvironmentWithOptionsInternal("), 2);
  EXPECT_FALSE(view->hasController());
  EXPECT_TRUE(heard_.empty());
}

}  // namespace
}  // namespace tetsumado::webview2
