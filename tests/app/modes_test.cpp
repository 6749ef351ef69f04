/*
 * Runs each mode of the screen saver against one recordingPlatform, passed as both the platform
 * and the storage, and checks the calls, windows and page addresses left behind. A test fills in
 * the script first (monitors, foreign windows, work areas, saved settings), then starts a mode.
 * The recorded loop() returns at once, so control comes back to the test, which may then run the
 * stored background task or hand a page message to the window's callback. Where a real platform
 * would end the process, processEnded is thrown. Created windows are numbered from 101, in the
 * order they are made.
 */
#include "modes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "expected_windows.h"
#include "recording_platform.h"
#include "user_texts.h"

namespace tetsumado {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::processEnded;
using testing::recordingPlatform;
using testing::windowOf;

// The recorded writeAsset calls contain the whole page, so a one-word page keeps them readable and
// shows which of the two was written.
const hostPages pages{"TRAIN", "SETTINGS"};

// The exact list pins the order as well as the calls: the page is written before a view opens its
// address, and the loop comes after everything else.
TEST(FullShow, DoesEverythingInOrderForOneMonitor) {
  recordingPlatform host;
  host.Monitors = {{0, 0, 1920, 1080}};
  runFull(host, host, pages);
  EXPECT_THAT(host.Calls,
              ElementsAre("loadSettings", "writeAsset tetsumado.html TRAIN", "monitors", "carOrder",
                          "createWindow 101", "newView 101", "startBackground", "loop"));
  EXPECT_THAT(host.Created,
              ElementsAre(windowSpec(windowOf(windowKind::show).at({0, 0, 1920, 1080}).pointerHidden())));
  // In the address, cars is the number of panels in the window, carset the cars they show, and
  // seat the number of panels to the left of its first. Settings at their defaults are left out,
  // so neither clock nor dim appears here.
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&seat=0"));
}

// Reported and Order are what the platform answers; Windows and Query are what must come of them.
// Entry i of Windows and entry i of Query belong to the same window.
struct layoutCase {
  const char* Name;
  std::vector<rect> Reported;
  // The order of the nine middle cars, counted from 0: value n stands for car n + 2. Cars 1 and 11
  // are the ends of the train and are not in it.
  std::array<int, 9> Order;
  std::vector<rect> Windows;       // in the order they are made
  std::vector<std::string> Query;  // each window's address after the '?'
};

class FullShowLayout : public ::testing::TestWithParam<layoutCase> {};

TEST_P(FullShowLayout, GivesEachMonitorOneWindowAndItsShareOfTheCars) {
  const layoutCase& c = GetParam();
  recordingPlatform host;
  host.Monitors = c.Reported;
  host.Order = c.Order;
  runFull(host, host, pages);
  std::vector<rect> made;
  for (const windowSpec& wanted : host.Created) {
    EXPECT_EQ(wanted.Kind, windowKind::show);
    // A show window stands on its own, so its parent is handle 0.
    EXPECT_EQ(wanted.Parent, 0u);
    EXPECT_TRUE(wanted.PointerHidden);
    made.push_back(wanted.Bounds);
  }
  // Compares order too, so a window made for the right monitor at the wrong turn fails here.
  EXPECT_THAT(made, ElementsAreArray(c.Windows));
  std::vector<std::string> queries;
  for (const std::string& address : host.Addresses) {
    // With a start position of 0, rfind can match only at the beginning, which makes this a test
    // for the prefix.
    EXPECT_EQ(address.rfind("file:///data/tetsumado.html?", 0), 0u) << address;
    queries.push_back(address.substr(address.find('?') + 1));
  }
  EXPECT_THAT(queries, ElementsAreArray(c.Query));
}

constexpr std::array<int, 9> inOrder{0, 1, 2, 3, 4, 5, 6, 7, 8};
// 4 stands for car 6, so a train of three panels runs 1, 6, 11.
constexpr std::array<int, 9> fourFirst{4, 0, 1, 2, 3, 5, 6, 7, 8};
// 6 stands for car 8. With one panel on the first monitor and two on the second, the train splits
// into 1 and 8,11.
constexpr std::array<int, 9> sixFirst{6, 0, 1, 2, 3, 4, 5, 7, 8};

// A 1920 x 1080 monitor takes one panel, a 3840 x 1080 one two. Windows go by left edge, then by
// top, whatever order the monitors were reported in. The first panel is car 1, the last of a train
// of two to eleven is car 11, and Order fills the places between. Six monitors of two panels make
// twelve: eleven use up the cars, and the twelfth is car 1 again, hence 11%2C1 at seat 10 (%2C is
// an encoded comma). With no monitor reported, one 1920 x 1080 window is still made.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FullShowLayout,
    ::testing::Values(
        layoutCase{
            "one16by9", {{0, 0, 1920, 1080}}, inOrder, {{0, 0, 1920, 1080}}, {"cars=1&carset=1&seat=0"}},
        layoutCase{"twoSideBySideReportedRightFirst",
                   {{1920, 0, 3840, 1080}, {0, 0, 1920, 1080}},
                   inOrder,
                   {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}},
                   {"cars=1&carset=1&seat=0", "cars=1&carset=11&seat=1"}},
        layoutCase{"three",
                   {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {3840, 0, 5760, 1080}},
                   fourFirst,
                   {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {3840, 0, 5760, 1080}},
                   {"cars=1&carset=1&seat=0", "cars=1&carset=6&seat=1", "cars=1&carset=11&seat=2"}},
        layoutCase{"wide16by9And32by9",
                   {{0, 0, 1920, 1080}, {1920, 0, 5760, 1080}},
                   sixFirst,
                   {{0, 0, 1920, 1080}, {1920, 0, 5760, 1080}},
                   {"cars=1&carset=1&seat=0", "cars=2&carset=8%2C11&seat=1"}},
        layoutCase{"negativeLeftComesFirst",
                   {{0, 0, 1920, 1080}, {-3840, 0, 0, 1080}},
                   fourFirst,
                   {{-3840, 0, 0, 1080}, {0, 0, 1920, 1080}},
                   {"cars=2&carset=1%2C6&seat=0", "cars=1&carset=11&seat=2"}},
        layoutCase{"stackedWithEqualLeftTopFirst",
                   {{0, 1080, 1920, 2160}, {0, 0, 1920, 1080}},
                   inOrder,
                   {{0, 0, 1920, 1080}, {0, 1080, 1920, 2160}},
                   {"cars=1&carset=1&seat=0", "cars=1&carset=11&seat=1"}},
        layoutCase{
            "twelveSlotsStartAgainAtCarOne",
            {{0, 0, 3840, 1080},
             {3840, 0, 7680, 1080},
             {7680, 0, 11520, 1080},
             {11520, 0, 15360, 1080},
             {15360, 0, 19200, 1080},
             {19200, 0, 23040, 1080}},
            inOrder,
            {{0, 0, 3840, 1080},
             {3840, 0, 7680, 1080},
             {7680, 0, 11520, 1080},
             {11520, 0, 15360, 1080},
             {15360, 0, 19200, 1080},
             {19200, 0, 23040, 1080}},
            {"cars=2&carset=1%2C2&seat=0", "cars=2&carset=3%2C4&seat=2", "cars=2&carset=5%2C6&seat=4",
             "cars=2&carset=7%2C8&seat=6", "cars=2&carset=9%2C10&seat=8", "cars=2&carset=11%2C1&seat=10"}},
        layoutCase{"noMonitorReported", {}, inOrder, {{0, 0, 1920, 1080}}, {"cars=1&carset=1&seat=0"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FullShow, PassesTheSavedSettingsToEveryWindow) {
  recordingPlatform host;
  host.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // Both values differ from the defaults, so both must show up in each address, between carset and
  // seat.
  host.Saved = {20, "12"};
  runFull(host, host, pages);
  EXPECT_THAT(host.Addresses,
              ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&clock=12&dim=20&seat=0",
                          "file:///data/tetsumado.html?cars=1&carset=11&clock=12&dim=20&seat=1"));
}

TEST(FullShow, GoesOnWhenWebViewsCannotBeCreated) {
  recordingPlatform host;
  host.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
  // newView then reports noEngine before it returns, so the mode hears of it while it is still
  // making windows. It must carry on to the second window and reach the loop all the same, or the
  // other monitor would stay uncovered.
  host.ViewsReady = false;
  runFull(host, host, pages);
  EXPECT_EQ(host.Created.size(), 2u);
  // IsSupersetOf ignores order, so the next check is needed to see that the loop comes last.
  EXPECT_THAT(host.Calls, ::testing::IsSupersetOf({"startBackground", "loop"}));
  EXPECT_EQ(host.Calls.back(), "loop");
}

// Without a web view each window says what is missing instead of staying black; the settings
// dialog says it in a notice that offers the download page, then ends as a closed dialog does.
TEST(NoWebView, EveryModeSaysWhatIsMissing) {
  {
    recordingPlatform host;
    host.Monitors = {{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};
    host.ViewsReady = false;
    runFull(host, host, pages);
    EXPECT_THAT(host.Reasons, ElementsAre("101: " + runtimeMissingLines(), "102: " + runtimeMissingLines()));
    EXPECT_EQ(
        runtimeMissingLines(),
        "Kiriwa Line Tetsumado needs the Microsoft Edge WebView2 Runtime.\n"
        "Install the Evergreen WebView2 Runtime from Microsoft's WebView2 page, then start the screen saver "
        "again.");
  }
  {
    recordingPlatform host;
    // The preview is only 152 x 114 pixels, so its reason is one short line and not the text of
    // the full show.
    host.Windows[5678] = {0, 0, 152, 114};
    host.ViewsReady = false;
    runPreview(host, host, pages, 5678);
    EXPECT_THAT(host.Reasons, ElementsAre("101: Needs the WebView2 Runtime."));
    EXPECT_EQ(host.Calls.back(), "loop");
  }
  {
    recordingPlatform host;
    host.WorkAreas[0] = {0, 0, 1920, 1080};
    host.ViewsReady = false;
    // The missing engine is reported from inside newView, the notice is shown there and quit
    // throws, so the exception passes out through runConfig and the loop is never reached.
    EXPECT_THROW(runConfig(host, host, pages, 0), processEnded);
    EXPECT_THAT(host.Calls,
                ::testing::IsSupersetOf({"newView 101 for the dialog", "showNotice 101", "quit"}));
    EXPECT_EQ(host.Calls.back(), "quit");
    ASSERT_EQ(host.Notices.size(), 1u);
    EXPECT_THAT(host.Notices[0].Text, ::testing::StartsWith(runtimeMissingLines()));
    EXPECT_EQ(host.Notices[0].Link, "https://developer.microsoft.com/microsoft-edge/webview2/");
    // The dialog tells its reason in the notice alone; nothing is written into its window as well.
    EXPECT_TRUE(host.Reasons.empty());
  }
}

// A page that only memory holds opens by the memory scheme, beside its partner.
TEST(MemoryPages, OpenByTheMemorySchemeInEveryMode) {
  // Answers writeAsset as a storage that could put no file anywhere: the empty path is what makes
  // the mode build a tetsumado-page address in place of a file one.
  struct memoryHost : recordingPlatform {
    std::filesystem::path writeAsset(std::string_view name, std::string_view bytes) override {
      // Called for its entry in Calls only; the path it returns is dropped.
      recordingPlatform::writeAsset(name, bytes);
      return {};
    }
  };
  memoryHost full;
  full.Monitors = {{0, 0, 1920, 1080}};
  runFull(full, full, pages);
  memoryHost dialog;
  dialog.WorkAreas[0] = {0, 0, 1920, 1080};
  dialog.Saved = {35, "12"};
  runConfig(dialog, dialog, pages, 0);
  EXPECT_THAT(full.Addresses, ElementsAre("tetsumado-page:///tetsumado.html?cars=1&carset=1&seat=0"));
  EXPECT_THAT(dialog.Addresses, ElementsAre("tetsumado-page:///settings.html?clock=12&dim=35&rows=linux"));
}

TEST(Preview, FillsTheParentWithOneCarAndWatchesItBeforeTheView) {
  recordingPlatform host;
  // An outer rectangle away from the origin, so that using it by mistake shows: the preview has to
  // fill the client area, 192 - 40 = 152 by 144 - 30 = 114, placed at 0, 0.
  host.Windows[5678] = {40, 30, 192, 144};
  host.Saved = {35, "24"};
  runPreview(host, host, pages, 5678);
  // The watcher starts as soon as the window exists, before settings, page and view, so a parent
  // that closes during a slow start still ends the process.
  EXPECT_THAT(host.Calls,
              ElementsAre("clientRect 5678", "createWindow 101", "startBackground", "loadSettings",
                          "writeAsset tetsumado.html TRAIN", "newView 101", "loop"));
  EXPECT_THAT(host.Created,
              ElementsAre(windowSpec(windowOf(windowKind::preview).at({0, 0, 152, 114}).under(5678))));
  // Only dim is passed on: the saved clock of 24 is the default and is left out.
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&dim=35&seat=0"));
}

TEST(Preview, EndsWhenTheParentIsGone) {
  recordingPlatform host;
  host.Windows[5678] = {0, 0, 152, 114};
  // One answer per poll: the parent is there twice and gone at the third.
  host.ParentAlive = {true, true, false};
  runPreview(host, host, pages, 5678);
  ASSERT_EQ(host.Background.size(), 1u);
  host.Calls.clear();
  try {
    // startBackground only stores the task, so the test runs the watcher here on its own thread.
    // The sole way out is the exception thrown by exitProcess; a plain return is a failure.
    host.Background[0]();
    FAIL() << "the parent watcher returned";
  } catch (const processEnded& ended) {
    EXPECT_EQ(ended.Code, 0);
  }
  // The watcher sleeps before each question, so three answers cost three sleeps of 500
  // milliseconds.
  EXPECT_THAT(host.Calls, ElementsAre("sleep 500", "sleep 500", "sleep 500", "exitProcess 0"));
}

// The settings dialog as runConfig makes it: topmost until first activated, at bounds, owned by
// owner.
windowSpec settingsDialog(rect bounds, windowHandle owner) {
  return windowOf(windowKind::dialog)
      .at(bounds)
      .under(owner)
      .titled("Kiriwa Line Tetsumado Saver")
      .topmostUntilActivated();
}

TEST(Dialog, OpensCentredOverItsOwnerAndDisablesIt) {
  recordingPlatform host;
  host.Windows[1234] = {100, 100, 900, 700};  // centre 500, 400
  host.WorkAreas[0] = {0, 0, 1920, 1040};
  host.WorkAreas[1234] = {0, 0, 1920, 1040};
  host.Saved = {35, "12"};
  runConfig(host, host, pages, 1234);
  // The window is sized, made and brought to the front before the settings are read. focusView
  // follows newView directly because this host reports the view ready from inside that call.
  EXPECT_THAT(host.Calls, ElementsAre("writeAsset tetsumado.html TRAIN", "writeAsset settings.html SETTINGS",
                                      "systemDpi", "windowRect 1234", "workArea 1234", "createWindow 101",
                                      "bringToFront 101", "darkCaption 101", "loadSettings",
                                      "newView 101 for the dialog", "focusView 101", "loop"));
  // The Linux dialog (these tests run on the Linux build): 600 x 840 and one 69-pixel row more, the
  // idle start's, centred on 500, 400, then pushed down to the work area's top. Made with its owner,
  // which the platform disables while the dialog is up and gives the foreground back to at quit.
  EXPECT_THAT(host.Created, ElementsAre(settingsDialog({200, 0, 800, 909}, 1234)));
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/settings.html?clock=12&dim=35&rows=linux"));
}

TEST(Dialog, WithoutOwnerCentresOnThePrimaryWorkAreaAtTheSystemDpi) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 3840, 2160};
  // 144 DPI is one and a half times 96, so the 600 x 909 dialog grows to 900 x 1363. Its left edge
  // is 1920 - 450 = 1470 and its top 1080 - 681 = 399, with half of the height rounded down.
  host.Dpi = 144;
  runConfig(host, host, pages, 0);
  EXPECT_THAT(host.Calls, ::testing::Not(::testing::Contains(::testing::HasSubstr("Owner"))));
  EXPECT_THAT(host.Calls, ::testing::Not(::testing::Contains(::testing::HasSubstr("disableWindow"))));
  EXPECT_THAT(host.Calls, ::testing::Contains("workArea 0"));
  // 900 x 1363.5, rounded down.
  EXPECT_THAT(host.Created, ElementsAre(settingsDialog({1470, 399, 2370, 1762}, 0)));
  // With default settings only rows is left, which does not depend on what was saved.
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/settings.html?rows=linux"));
}

TEST(Dialog, AnOwnerThatIsNoWindowFallsBackToThePrimaryWorkAreaButStaysOwner) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 1920, 1080};
  // 999 is not among the scripted windows, so windowRect has no rectangle to give and the centre
  // is taken from work area 0.
  runConfig(host, host, pages, 999);
  EXPECT_THAT(host.Calls, ::testing::Contains("workArea 0"));
  // The centre is 960, 540: left 960 - 300 = 660, top 540 - 454 = 86, and 86 + 909 = 995.
  EXPECT_THAT(host.Created, ElementsAre(settingsDialog({660, 86, 1260, 995}, 999)));
  // Still its owner, so the platform disables it while the dialog is up.
  ASSERT_EQ(host.Created.size(), 1u);
  EXPECT_EQ(host.Created[0].Parent, 999u);
}

// Width and height are limited separately. On 1280 x 720 the width stays 600, centred at 640 - 300
// = 340, while the height drops to 720. In the 500-pixel-wide area both are cut, so the dialog
// equals the work area, its offset of 1280, 30 included. At 192 DPI the width doubles to 1200,
// which leaves 360 on each side of 1920.
TEST(Dialog, IsNeverLargerThanItsWorkArea) {
  const struct {
    rect Work;
    std::uint32_t Dpi;
    rect Bounds;
  } cases[] = {
      {{0, 0, 1280, 720}, 96, {340, 0, 940, 720}},         // a 720-pixel screen: as tall as it
      {{0, 0, 1280, 690}, 96, {340, 0, 940, 690}},         // less a panel
      {{1280, 30, 1780, 750}, 96, {1280, 30, 1780, 750}},  // narrower and lower than the dialog
      {{0, 0, 1920, 1080}, 192, {360, 0, 1560, 1080}},     // 1200 x 1680 at 192 DPI
  };
  for (const auto& c : cases) {
    // A new host for each case, so Created holds just this case's dialog.
    recordingPlatform host;
    host.WorkAreas[0] = c.Work;
    host.Dpi = c.Dpi;
    runConfig(host, host, pages, 0);
    EXPECT_THAT(host.Created, ElementsAre(settingsDialog(c.Bounds, 0)))
        << c.Work.Right << "x" << c.Work.Bottom;
  }
}

TEST(Dialog, SavesAndClosesThroughItsMessageCallback) {
  recordingPlatform host;
  host.WorkAreas[0] = {0, 0, 1920, 1080};
  runConfig(host, host, pages, 0);
  // Checked before use, because operator[] on the map would otherwise add an empty callback and
  // hide the real cause.
  ASSERT_EQ(host.Heard.count(101), 1u);
  host.Calls.clear();
  // Stands in for the page posting its message. The callback saves and then quits, and quit
  // throws, so the exception comes out of the callback itself.
  EXPECT_THROW(host.Heard[101](R"({"action":"save","dim":35,"clock":"12"})"), processEnded);
  EXPECT_THAT(host.Calls, ElementsAre("saveSettings", "quit"));
  EXPECT_THAT(host.Writes, ElementsAre(settings{35, "12"}));
}

// Three processes of one activation, one per monitor, and the daemon's window over each.
const std::vector<rect> threeMonitors{{3840, 0, 5760, 1080}, {0, 0, 1920, 1080}, {1920, 0, 3840, 1080}};

// Each case is one process: it sees all three monitors but draws into a single daemon window, and
// has to work out its share of the train from where that window lies.
struct hackCase {
  const char* Name;
  rect DaemonWindow;  // the outer rectangle of the window the hack draws into
  const char* Query;  // the address after the '?'
};

class HackInAWindow : public ::testing::TestWithParam<hackCase> {};

TEST_P(HackInAWindow, FillsTheDaemonsWindowAndFollowsIt) {
  const hackCase& c = GetParam();
  recordingPlatform host;
  host.Monitors = threeMonitors;
  host.Windows[0x400001] = c.DaemonWindow;
  host.Saved = {35, "24"};
  // The command line's clock of 12 wins over the saved 24, while dim keeps its saved 35. The seed
  // takes the place of carOrder, which is not called: separate processes can agree on the cars
  // only if they derive them from the same number.
  runHack(host, host, pages, {.Window = 0x400001, .CarSeed = 29'000'000, .Settings = {{"clock", {"12"}}}});
  EXPECT_THAT(host.Calls, ElementsAre("loadSettings", "writeAsset tetsumado.html TRAIN", "windowRect 4194305",
                                      "monitors", "clientRect 4194305", "createWindow 101", "startBackground",
                                      "newView 101", "loop"));
  // The outer rectangle decides the seat, but the child window is placed relative to its parent,
  // so its area starts at 0, 0 wherever the daemon's window is.
  const rect area{0, 0, int(c.DaemonWindow.width()), int(c.DaemonWindow.height())};
  EXPECT_THAT(
      host.Created,
      ElementsAre(windowSpec(windowOf(windowKind::preview).at(area).under(0x400001).followsParentSize())));
  EXPECT_THAT(host.Addresses, ElementsAre(std::string("file:///data/tetsumado.html?") + c.Query));
  // The daemon owns input: the one watcher is the window's.
  ASSERT_EQ(host.Background.size(), 1u);
  // Gone at the first poll, so the watcher sleeps once and ends the process.
  host.ParentAlive = {false};
  host.Calls.clear();
  EXPECT_THROW(host.Background[0](), processEnded);
  EXPECT_THAT(host.Calls, ElementsAre("sleep 500", "exitProcess 0"));
}

// With seed 29000000 the first of the middle cars is car 5; every process with that seed agrees.
INSTANTIATE_TEST_SUITE_P(
    DaemonWindows, HackInAWindow,
    ::testing::Values(
        hackCase{"leftMonitor", {0, 0, 1920, 1080}, "cars=1&carset=1&clock=12&dim=35&seat=0"},
        hackCase{"middleMonitor", {1920, 0, 3840, 1080}, "cars=1&carset=5&clock=12&dim=35&seat=1"},
        hackCase{"rightMonitor", {3840, 0, 5760, 1080}, "cars=1&carset=11&clock=12&dim=35&seat=2"},
        hackCase{"overTwoMonitorsIsATrainOfItsOwn",
                 {0, 0, 3840, 1080},
                 "cars=2&carset=1%2C11&clock=12&dim=35&seat=0"},
        hackCase{"overThreeMonitorsIsATrainOfItsOwn",
                 {0, 0, 5760, 1080},
                 "cars=3&carset=1%2C5%2C11&clock=12&dim=35&seat=0"},
        hackCase{"partOfAMonitorIsATrainOfItsOwn",
                 {100, 100, 900, 700},
                 "cars=1&carset=1&clock=12&dim=35&seat=0"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Hack, AWindowThatIsGoneStillGetsAViewWhileItsWatcherEndsUs) {
  recordingPlatform host;
  host.Monitors = threeMonitors;
  runHack(host, host, pages, {.Window = 0x400001, .CarSeed = 1, .Settings = {}});
  // Without a rectangle there is no monitor to match, so monitors is not asked. The watcher is
  // already started when the view is made, and it will find the window gone at its first poll.
  EXPECT_THAT(host.Calls, ElementsAre("loadSettings", "writeAsset tetsumado.html TRAIN", "windowRect 4194305",
                                      "clientRect 4194305", "createWindow 101", "startBackground",
                                      "newView 101", "loop"));
  // A window that cannot be placed counts as a train of its own: one panel, car 1, seat 0.
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&seat=0"));
}

TEST(Hack, AtADeskOpensAWindowOfItsOwnWithTheCommandLinesChoices) {
  recordingPlatform host;
  host.Monitors = threeMonitors;
  host.Saved = {35, "12"};
  // Window 0 means no daemon. The clock of 24 replaces the saved 12 and, being the default,
  // disappears from the address.
  runHack(host, host, pages, {.Window = 0, .CarSeed = 0, .Settings = {{"dim", {"90"}}, {"clock", {"24"}}}});
  // Although three monitors are scripted, they are not asked for: the desk window has a fixed
  // size.
  EXPECT_THAT(host.Calls, ElementsAre("loadSettings", "writeAsset tetsumado.html TRAIN", "createWindow 101",
                                      "newView 101", "loop"));
  EXPECT_THAT(host.Created,
              ElementsAre(windowSpec(
                  windowOf(windowKind::desk).at({0, 0, 1280, 720}).titled("Kiriwa Line Tetsumado"))));
  // Brightness past its limit is cleaned as a saved one would be.
  EXPECT_THAT(host.Addresses, ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&dim=80&seat=0"));
  // There is no parent to watch, and an ordinary window is closed by its user, so no watcher is
  // started.
  EXPECT_TRUE(host.Background.empty());
}

// The host decides every window's panels: no train page is left to choose its own.
TEST(TrainPages, AreHandedTheirPanelsInEveryMode) {
  // Makes a runner for one window handle. The handle is captured by value because the runner is
  // called long after hackIn has returned.
  const auto hackIn = [](windowHandle window) {
    return [window](recordingPlatform& host) {
      runHack(host, host, pages, {.Window = window, .CarSeed = 0, .Settings = {}});
    };
  };
  const struct {
    const char* Mode;
    std::function<void(recordingPlatform&)> Run;
  } modes[] = {
      {"show", [](recordingPlatform& host) { runFull(host, host, pages); }},
      {"preview", [](recordingPlatform& host) { runPreview(host, host, pages, 0x400001); }},
      {"hack at a desk", hackIn(0)},
      {"hack in a daemon's window", hackIn(0x400001)},
      {"hack over the root window", hackIn(0x400002)},
      {"hack in a window already gone", hackIn(0x400003)},
  };
  for (const auto& mode : modes) {
    recordingPlatform host;
    host.Monitors = threeMonitors;
    host.Windows[0x400001] = {100, 100, 900, 700};
    // Spans all three monitors, as a root window does. 0x400003, used by the last mode, is left
    // out of the map on purpose, so it counts as gone.
    host.Windows[0x400002] = {0, 0, 5760, 1080};
    mode.Run(host);
    // Without this a mode that opened no page would pass, since the loop below would have nothing
    // to check.
    ASSERT_FALSE(host.Addresses.empty()) << mode.Mode;
    for (const std::string& address : host.Addresses) {
      std::vector<std::string> keys;
      // Steps from the '?' to each '&' and takes the text up to the next '='. In
      // "?cars=1&carset=1" the first step has at = 0 and '=' at 5, so the length is 5 - 0 - 1 = 4:
      // "cars".
      for (std::size_t at = address.find('?'); at != std::string::npos; at = address.find('&', at + 1))
        keys.push_back(address.substr(at + 1, address.find('=', at) - at - 1));
      EXPECT_THAT(keys, ::testing::IsSupersetOf({"cars", "carset", "seat"})) << mode.Mode << ": " << address;
    }
  }
}

TEST(Launch, StartsTheModeTheCommandLineAskedFor) {
  {
    // No monitors are scripted; the show falls back to one window, so there is still something to
    // look at.
    recordingPlatform host;
    EXPECT_EQ(runLaunch(host, host, pages, {launchMode::full, 0}), 0);
    ASSERT_FALSE(host.Created.empty());
    EXPECT_EQ(host.Created.front().Kind, windowKind::show);
  }
  {
    recordingPlatform host;
    EXPECT_EQ(runLaunch(host, host, pages, {launchMode::preview, 77}), 0);
    // Asking for the parent's client area is the preview's first act, and the handle in it shows
    // that the command line's number arrived.
    EXPECT_EQ(host.Calls[0], "clientRect 77");
  }
  {
    recordingPlatform host;
    EXPECT_EQ(runLaunch(host, host, pages, {launchMode::config, 5}), 0);
    ASSERT_FALSE(host.Created.empty());
    EXPECT_EQ(host.Created.front().Kind, windowKind::dialog);
    EXPECT_EQ(host.Created.front().Parent, 5u);
  }
  {
    recordingPlatform host;
    // With no mode asked for, nothing is touched: not even the settings are read.
    EXPECT_EQ(runLaunch(host, host, pages, {launchMode::none, 0}), 0);
    EXPECT_TRUE(host.Calls.empty());
  }
}

}  // namespace
}  // namespace tetsumado
