// How the modes bring up their web views: input is watched from the first window on, views come up
// side by side, and each has a deadline to be made and then one for its page to draw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "modes.h"
#include "recording_platform.h"
#include "user_texts.h"

namespace tetsumado {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::processEnded;
using testing::recordingPlatform;

const hostPages pages{"TRAIN", "SETTINGS"};

TEST(FullShow, WatchesInputFromTheFirstWindowWhileNoViewIsReady) {
  recordingPlatform host;
  host.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // newView stays silent, so the mode has two windows and no news. The watcher starts after the
  // first window and before the second, which means a slow second monitor cannot delay it.
  host.ViewsPending = true;
  runFull(host, host, pages);
  EXPECT_THAT(host.Calls, ElementsAre("loadSettings", "writeAsset tetsumado.html TRAIN", "monitors",
                                      "carOrder", "createWindow 101", "newView 101", "startBackground",
                                      "createWindow 102", "newView 102", "loop"));
  ASSERT_EQ(host.Background.size(), 1u);
  EXPECT_TRUE(host.Reasons.empty());
  // Neither view has said anything, and a 13-pixel move still ends the show.
  host.Pointers = {{500, 500}, {513, 500}};
  // A single tick repeats at every read, so the time of the last input never changes and the
  // pointer's move from 500 to 513 is all that can end the show.
  host.Ticks = {5};
  try {
    // The watcher runs on the test's thread and gets out only through the exception thrown by
    // exitProcess or quit.
    host.Background[0]();
    FAIL() << "the watcher returned";
  } catch (const processEnded& ended) {
    EXPECT_EQ(ended.Code, 0);
  }
}

// One step of a case: "after MS" runs the timers set for MS; "W EVENT [DETAIL]" is view W's news.
void play(recordingPlatform& host, const std::vector<std::string>& steps) {
  // An exception from a step, such as the processEnded of a quitting dialog, leaves at once and
  // skips the steps after it.
  for (const std::string& step : steps) {
    std::istringstream words(step);
    std::string first, event, detail;
    words >> first >> event;
    // The rest of the line is taken whole, so a detail with spaces such as "Not found" survives;
    // without one it stays empty.
    std::getline(words >> std::ws, detail);
    if (first == "after") {
      // runTimers picks timers by their exact delay and runs only those already set. A timer that
      // one of them sets waits for the next "after" step, so two steps of 10000 are two deadlines
      // in a row.
      host.runTimers(std::uint32_t(std::stoul(event)));
      continue;
    }
    // The page's own reports come as the page posts them; the rest is the engine's news.
    if (event == "drawn" || event == "resting") {
      // These two go in through the message callback, as the page's JSON, so the sorting of
      // reports from other messages is tested too. at() throws for a window without a view, which
      // exposes a wrong number in a case.
      host.Heard.at(std::stoull(first))(R"({"action":")" + event + R"("})");
      continue;
    }
    static const std::map<std::string, viewEvent> events{{"ready", viewEvent::ready},
                                                         {"noEngine", viewEvent::noEngine},
                                                         {"failed", viewEvent::failed},
                                                         {"pageFailed", viewEvent::pageFailed},
                                                         {"remaking", viewEvent::remaking}};
    // A misspelt event makes at() throw and does not pass unnoticed.
    host.Told.at(std::stoull(first))({events.at(event), detail});
  }
}

// The texts give the deadlines in seconds, 15 for a view to be made and 10 for its page to draw;
// the steps name the same ones as 15000 and 10000 milliseconds.
const std::string notMadeInTime = viewNotMadeLines(viewNotMadeReason("", 15), "");
const std::string notDrawn = pageNotShownLines(pageNotDrawnReason(10));

// Steps are played on two windows, 101 and 102. Reasons and Reloads are compared in full, so an
// empty list means that none may occur.
struct deadlineCase {
  const char* Name;
  std::vector<std::string> Steps;
  std::vector<std::string> Reasons;  // "window: text", in order
  std::vector<std::string> Reloads;  // the reloadView calls
};

class ShowDeadlines : public ::testing::TestWithParam<deadlineCase> {};

TEST_P(ShowDeadlines, GiveEachWindowItsOwnReason) {
  const deadlineCase& c = GetParam();
  recordingPlatform host;
  host.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // Views report nothing by themselves, so all news comes from the steps and runFull returns with
  // both deadlines for making a view still open.
  host.ViewsPending = true;
  runFull(host, host, pages);
  play(host, c.Steps);
  EXPECT_THAT(host.Reasons, ElementsAreArray(c.Reasons));
  std::vector<std::string> reloads;
  // Keeps just the reloads, because the other calls of the start-up are of no interest here.
  for (const std::string& call : host.Calls)
    if (call.rfind("reloadView", 0) == 0) reloads.push_back(call);
  EXPECT_THAT(reloads, ElementsAreArray(c.Reloads));
}

// The page's deadline starts at ready. In aPageThatDoesNotDrawIsOpenedOnceMoreThenSaysWhy the
// first 10000 reloads view 101 and sets a new deadline, the second gives the reason, and the third
// finds nothing to do. A window that has given its reason stays with it: in
// aLateViewIsNotBelievedOnceItsWindowHasSaidWhy the later ready and drawn of 101 change nothing.
// remaking starts both deadlines afresh, so an earlier drawn no longer counts. resting lifts the
// page's deadline.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShowDeadlines,
    ::testing::Values(
        deadlineCase{"bothDrawInTime",
                     {"101 ready", "102 ready", "101 drawn", "102 drawn", "after 15000", "after 10000"},
                     {},
                     {}},
        // The other monitor is not held up by a view that never comes.
        deadlineCase{"aHungViewSaysSoAndTheOtherDraws",
                     {"102 ready", "102 drawn", "after 10000", "after 15000", "101 ready", "after 10000"},
                     {"101: " + notMadeInTime},
                     {}},
        deadlineCase{"aLateViewIsNotBelievedOnceItsWindowHasSaidWhy",
                     {"after 15000", "101 ready", "101 drawn", "102 ready", "after 10000"},
                     {"101: " + notMadeInTime, "102: " + notMadeInTime},
                     {}},
        deadlineCase{"aPageThatDoesNotDrawIsOpenedOnceMoreThenSaysWhy",
                     {"101 ready", "102 ready", "102 drawn", "after 10000", "after 10000", "after 10000"},
                     {"101: " + notDrawn},
                     {"reloadView 101"}},
        deadlineCase{"aPageThatDrawsWhenOpenedAgainIsFine",
                     {"101 ready", "102 ready", "102 drawn", "after 10000", "101 drawn", "after 10000"},
                     {},
                     {"reloadView 101"}},
        deadlineCase{"aDrawingThatCameJustBeforeTheDeadlineCounts",
                     {"101 ready", "102 ready", "101 drawn", "102 resting", "after 10000", "102 drawn"},
                     {},
                     {}},
        // Nobody can see it (displays off): it draws nothing, and that is no failure.
        deadlineCase{"aRestingPageHasNoDeadline",
                     {"101 ready", "102 ready", "101 resting", "102 drawn", "after 10000", "after 10000"},
                     {},
                     {}},
        deadlineCase{"noRuntimeAndAFailedRuntimeSayDifferentThings",
                     {"101 noEngine", "102 failed 0x800700AA", "after 15000", "after 10000"},
                     {"101: " + runtimeMissingLines(),
                      "102: " + viewNotMadeLines(viewNotMadeReason("0x800700AA", 15), "")},
                     {}},
        deadlineCase{"aPageThatFailsSaysTheEnginesWords",
                     {"101 ready", "102 ready", "101 pageFailed Not found", "102 drawn", "after 10000"},
                     {"101: " + pageNotShownLines("Not found")},
                     {}},
        // A view made again (its engine ended) is waited for, and then its page, as at first.
        deadlineCase{"aViewMadeAgainThatNeverComesSaysWhy",
                     {"101 ready", "102 ready", "101 drawn", "102 drawn", "101 remaking", "after 10000",
                      "after 15000", "after 10000"},
                     {"101: " + notMadeInTime},
                     {}},
        deadlineCase{"aViewMadeAgainMustDrawAgain",
                     {"101 ready", "102 ready", "101 drawn", "102 drawn", "101 remaking", "101 ready",
                      "after 15000", "after 10000", "after 10000"},
                     {"101: " + notDrawn},
                     {"reloadView 101"}},
        deadlineCase{"aViewMadeAgainThatDrawsIsFine",
                     {"101 ready", "102 ready", "101 drawn", "102 drawn", "101 remaking", "101 ready",
                      "101 drawn", "after 15000", "after 10000", "after 10000"},
                     {},
                     {}},
        deadlineCase{"aViewWhoseProcessesKeepEndingSaysSo",
                     {"101 ready", "102 ready", "101 drawn", "102 drawn", "101 remaking", "101 ready",
                      "101 pageFailed " + webProcessEndedReason(3), "after 15000", "after 10000"},
                     {"101: " + pageNotShownLines(webProcessEndedReason(3))},
                     {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Three of the reasons have a short form for the small window; a page that does not draw gets the
// same text as in the full show. That last case needs two steps of 10000, since the first one only
// opens the page again.
TEST(Preview, SaysWhyInItsSmallPicture) {
  const struct {
    std::vector<std::string> Steps;
    std::string Reason;
  } cases[] = {
      {{"101 noEngine"}, "101: Needs the WebView2 Runtime."},
      {{"101 failed 0x80004005"}, "101: WebView2 failed: 0x80004005"},
      {{"after 15000"}, "101: WebView2 did not start."},
      {{"101 ready", "after 10000", "after 10000"}, "101: " + notDrawn},
  };
  for (const auto& each : cases) {
    recordingPlatform host;
    host.Windows[5678] = {0, 0, 152, 114};
    host.ViewsPending = true;
    runPreview(host, host, pages, 5678);
    play(host, each.Steps);
    EXPECT_THAT(host.Reasons, ElementsAre(each.Reason));
  }
}

// Whatever the cause, the dialog shows one notice and quits. The download link goes only with a
// missing runtime, as installing it would not help a runtime that failed or was late.
TEST(Dialog, WithoutAViewInTimeSaysWhyAndEnds) {
  const struct {
    const char* Name;
    std::vector<std::string> Steps;
    std::string Notice;  // how it starts
    std::string Link;
  } cases[] = {
      {"noRuntime", {"101 noEngine"}, runtimeMissingLines(), std::string(runtimeDownloadPage)},
      {"failed", {"101 failed 0x800700AA"}, viewNotMadeNotice(viewNotMadeReason("0x800700AA", 15), ""), ""},
      {"notInTime", {"after 15000"}, viewNotMadeNotice(viewNotMadeReason("", 15), ""), ""},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.Name);
    recordingPlatform host;
    host.WorkAreas[0] = {0, 0, 1920, 1080};
    host.ViewsPending = true;
    // Returns normally here, because the view is still pending and the recorded loop does not
    // wait. The end comes later, out of play, when the news or the deadline arrives.
    runConfig(host, host, pages, 0);
    EXPECT_THROW(play(host, each.Steps), processEnded);
    ASSERT_EQ(host.Notices.size(), 1u);
    // Only the beginning is compared, which leaves the notice free to say more after the reason.
    EXPECT_THAT(host.Notices[0].Text, ::testing::StartsWith(each.Notice));
    EXPECT_EQ(host.Notices[0].Link, each.Link);
    EXPECT_EQ(host.Calls.back(), "quit");
  }
}

TEST(Dialog, AViewReadyInTimeTakesTheFocusAndOutlivesTheDeadline) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 1920, 1080};
  host.ViewsPending = true;
  runConfig(host, host, pages, 0);
  EXPECT_EQ(host.Calls.back(), "loop");
  // The focus is given when ready arrives, even though the loop is already running. The 15000
  // timer may still fire afterwards and must then do nothing, so focusView stays the last call.
  play(host, {"101 ready", "after 15000"});
  EXPECT_EQ(host.Calls.back(), "focusView 101");
  EXPECT_TRUE(host.Notices.empty());
  // Once the view exists, a failed page is told in the window itself; the dialog neither shows a
  // notice nor quits.
  play(host, {"101 pageFailed Not found"});
  EXPECT_THAT(host.Reasons, ElementsAre("101: " + pageNotShownLines("Not found")));
}

TEST(Dialog, AViewMadeAgainTakesTheFocusOrSaysWhyInTime) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 1920, 1080};
  host.ViewsPending = true;
  runConfig(host, host, pages, 0);
  // Two deadlines have been started by now, one for each making of the view. Both are met, so the
  // 15000 step must leave the dialog open.
  play(host, {"101 ready", "101 remaking", "101 ready", "after 15000"});
  // Once for each ready: the new view does not inherit the focus of the one it replaces.
  EXPECT_EQ(std::count(host.Calls.begin(), host.Calls.end(), "focusView 101"), 2);
  EXPECT_TRUE(host.Notices.empty());
  // The third making is never answered, so its own deadline applies and the dialog ends just as
  // when the first view does not come.
  play(host, {"101 remaking"});
  EXPECT_THROW(play(host, {"after 15000"}), processEnded);
  ASSERT_EQ(host.Notices.size(), 1u);
  EXPECT_THAT(host.Notices[0].Text, ::testing::StartsWith(viewNotMadeNotice(viewNotMadeReason("", 15), "")));
  EXPECT_EQ(host.Calls.back(), "quit");
}

}  // namespace
}  // namespace tetsumado

namespace tetsumado {
namespace {

// What each view hands up is sorted once, above the seam: the page's own reports are news, its
// other messages the mode's, and a window that says why hears nothing more.
TEST(ViewBookkeeping, ThePagesReportsAreNewsAndNeverMessages) {
  const std::string drawn = R"({"action":"drawn"})";
  const std::string resting = R"({"action":"resting"})";
  {
    // Here the view is ready as soon as it is made, so the callbacks are live and the log can be
    // cleared of the start-up calls.
    recordingPlatform host;
    host.WorkAreas[0] = {0, 0, 1920, 1080};
    runConfig(host, host, pages, 0);
    host.Calls.clear();
    // A closing message would end the dialog; the page's reports do not.
    host.Heard.at(101)(drawn);
    host.Heard.at(101)(resting);
    // The streamed front() is evaluated only when the check fails, and then the list has an entry,
    // so it is not read from an empty vector.
    EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
  }
  {
    recordingPlatform host;
    host.Monitors = {{0, 0, 1920, 1080}};
    runFull(host, host, pages);
    host.Calls.clear();
    // The show's page has nothing to say beyond its reports.
    host.Heard.at(101)(R"({"action":"save","dim":35,"clock":"12"})");
    EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
    EXPECT_TRUE(host.Writes.empty());
    // Drawn in time: no reason, no second opening.
    host.Heard.at(101)(drawn);
    // Runs the timers set with exactly this delay. The drawn report came first, so none of them
    // may reload the page or give a reason.
    host.runTimers(pageDrawnMs);
    EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
  }
}

TEST(ViewBookkeeping, AWindowThatSaysWhyHearsNothingMore) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 1920, 1080};
  host.ViewsPending = true;
  runConfig(host, host, pages, 0);
  // The failure leaves the dialog open with its reason on view, which is the state the rest of the
  // test starts from.
  play(host, {"101 ready", "101 pageFailed Not found"});
  ASSERT_THAT(host.Reasons, ElementsAre("101: " + pageNotShownLines("Not found")));
  host.Calls.clear();
  // Neither a view made again nor the page's messages reach the dialog any more.
  play(host, {"101 remaking", "after 15000", "101 ready", "101 pageFailed Gone"});
  // A save would normally write and quit. Here it must be ignored, and a quit would show as an
  // uncaught processEnded.
  host.Heard.at(101)(R"({"action":"save","dim":35,"clock":"12"})");
  EXPECT_TRUE(host.Calls.empty()) << host.Calls.front();
  EXPECT_TRUE(host.Notices.empty());
  EXPECT_EQ(host.Reasons.size(), 1u);
}

TEST(ViewBookkeeping, ProfilesLiveBesideThePages) {
  // Profile is in the form the recording uses: the folder, followed by " for the process" when the
  // profile is not meant to outlive it.
  const struct {
    std::filesystem::path Fallback;
    std::string Profile;
  } cases[] = {
      {"", "/data/WebKitGTK"},
      // The fallback goes with the process, and the profile with it.
      {"/tmp/tetsumado-pages-1", "/tmp/tetsumado-pages-1/WebKitGTK for the process"},
  };
  for (const auto& c : cases) {
    recordingPlatform show;
    show.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    show.PagesFallback = c.Fallback;
    runFull(show, show, pages);
    // Both windows of one show share a single profile folder.
    EXPECT_THAT(show.Profiles, ElementsAre(c.Profile, c.Profile));
    recordingPlatform dialog;
    dialog.WorkAreas[0] = {0, 0, 1920, 1080};
    // The dialog must follow the same rule as the show, so its one view has to name the same
    // folder.
    dialog.PagesFallback = c.Fallback;
    runConfig(dialog, dialog, pages, 0);
    EXPECT_THAT(dialog.Profiles, ElementsAre(c.Profile));
    EXPECT_THAT(dialog.Calls, ::testing::Contains("newView 101 for the dialog"));
    // Only the dialog's view is marked as such; the show made with the same folders must not be.
    EXPECT_THAT(show.Calls, ::testing::Not(::testing::Contains(::testing::HasSubstr("for the dialog"))));
  }
}

}  // namespace
}  // namespace tetsumado
