// The program's life as every system's entry runs it: the log's first and last lines, the mode
// chosen, the pages' fallback folder removed at the end.
#include "life.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "event_log.h"
#include "recording_platform.h"

namespace tetsumado {
namespace {

using ::testing::ElementsAre;
using testing::processEnded;
using testing::recordingPlatform;

const hostPages pages{"TRAIN", "SETTINGS"};

// A system whose windows and files are one recording platform, and which notes its own steps.
struct recordingSystem : programSystem {
  recordingPlatform Host;
  bool Hack = false;
  std::optional<std::string> NoDisplay;  // why the display cannot be opened; nothing: it opens
  hackScene Scene;
  std::vector<std::string> Steps;

  bool hackAsked() override {
    Steps.push_back("hackAsked");
    return Hack;
  }
  std::string engineVersion() override { return "Engine 1.2.3"; }
  std::vector<std::string> placeFacts() override { return {"session 1 on the console"}; }
  std::optional<std::string> openDisplay(bool hack, const launch&) override {
    Steps.push_back(hack ? "openDisplay for the hack" : "openDisplay");
    return NoDisplay;
  }
  hackScene sceneForHack() override {
    Steps.push_back("sceneForHack");
    return Scene;
  }
  platform& windows() override {
    Steps.push_back("windows");
    return Host;
  }
  storage& files() override { return Host; }

  // The log's lines after the time and the process: "mode: event".
  std::vector<std::string> logged() const {
    std::vector<std::string> events;
    for (const std::string& line : Host.LogLines) {
      const std::size_t after = line.find(" pid 4242 ");
      events.push_back(after == std::string::npos ? "not a log line: " + line
                                                  : line.substr(after + 10, line.size() - after - 11));
    }
    return events;
  }
};

class Life : public ::testing::Test {
 protected:
  void TearDown() override { stopLog(); }
  const std::string started = "start: tetsumado " + std::string(programVersion()) + " (" +
                              std::string(buildDescription()) + "), arguments ";
};

TEST_F(Life, LogsTheStartRunsTheModeThenLogsTheEndAndRemovesTheFallback) {
  recordingSystem system;
  system.Host.Monitors = {{0, 0, 1920, 1080}};
  EXPECT_EQ(runProgram(system, {"/s"}, pages), 0);
  EXPECT_THAT(system.Steps, ElementsAre("hackAsked", "openDisplay", "windows"));
  EXPECT_THAT(system.logged(),
              ElementsAre("show: " + started + "\"/s\"", "show: data folder /data, Engine 1.2.3",
                          "show: session 1 on the console", "show: monitor 0,0-1920,1080 cars 1 seat 0",
                          "show: window 101: web view ready, opening its page", "show: ends with code 0"));
  ASSERT_FALSE(system.Host.Calls.empty());
  EXPECT_THAT(std::vector(system.Host.Calls.end() - 2, system.Host.Calls.end()),
              ElementsAre("loop", "removePagesFallback"));
}

TEST_F(Life, APreviewWithoutAParentDoesNothingAtAll) {
  recordingSystem system;
  EXPECT_EQ(runProgram(system, {"/p"}, pages), 0);
  EXPECT_THAT(system.Steps, ElementsAre("hackAsked"));
  EXPECT_TRUE(system.Host.LogLines.empty());
  EXPECT_TRUE(system.Host.Calls.empty());
}

TEST_F(Life, WithoutADisplayEndsWithCodeOneAndSaysWhy) {
  recordingSystem system;
  system.NoDisplay = "no display to show on: neither WAYLAND_DISPLAY nor DISPLAY is set";
  EXPECT_EQ(runProgram(system, {}, pages), 1);
  EXPECT_THAT(system.Steps, ElementsAre("hackAsked", "openDisplay"));
  EXPECT_THAT(system.logged(),
              ElementsAre("settings: " + started + "none", "settings: data folder /data, Engine 1.2.3",
                          "settings: session 1 on the console",
                          "settings: no display to show on: neither WAYLAND_DISPLAY nor DISPLAY is set; ends "
                          "with code 1"));
}

TEST_F(Life, TheHackIsAModeOfItsOwn) {
  recordingSystem system;
  system.Hack = true;
  system.Scene = {.Window = 0, .CarSeed = 0, .Settings = {{"dim", {"20"}}}};
  EXPECT_EQ(runProgram(system, {"--root"}, pages), 0);
  EXPECT_THAT(system.Steps, ElementsAre("hackAsked", "openDisplay for the hack", "windows", "sceneForHack"));
  ASSERT_EQ(system.Host.Created.size(), 1u);
  EXPECT_EQ(system.Host.Created[0].Kind, windowKind::desk);
  EXPECT_THAT(system.Host.Addresses, ElementsAre("file:///data/tetsumado.html?cars=1&carset=1&dim=20&seat=0"));
  EXPECT_EQ(system.logged().front(), "hack: " + started + "\"--root\"");
  EXPECT_EQ(system.logged().back(), "hack: ends with code 0");
}

// A mode that ends the process itself (here the dialog without a web view) ends the program the
// same way, once.
TEST_F(Life, AnEndFromInsideAModeIsLoggedOnceAndRemovesTheFallback) {
  recordingSystem system;
  system.Host.WorkAreas[0] = {0, 0, 1920, 1080};
  system.Host.ViewsReady = false;
  EXPECT_THROW(runProgram(system, {"/c"}, pages), processEnded);
  EXPECT_THAT(std::vector(system.Host.Calls.end() - 3, system.Host.Calls.end()),
              ElementsAre("showNotice 101", "removePagesFallback", "quit"));
  const std::vector<std::string> events = system.logged();
  EXPECT_EQ(std::count(events.begin(), events.end(), "settings: ends with code 0"), 1);
  EXPECT_EQ(events.back(), "settings: ends with code 0");
  // Outside a run, an end touches neither the log nor the files.
  endOfProgram(0);
  EXPECT_EQ(system.logged(), events);
}

}  // namespace
}  // namespace tetsumado
