#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modes.h"
#include "recording_platform.h"
#include "user_texts.h"

namespace tetsumado {
namespace {

using testing::processEnded;
using testing::recordingPlatform;

struct messageCase {
  const char* Text;
  enum { ignored, closed, saved } Outcome;
  settings Written;
};

const messageCase messageCases[] = {
    messageCase{R"({"action":"save","dim":35,"clock":"24"})", messageCase::saved, {35, "24"}},
    messageCase{R"({"action":"save","dim":95,"clock":"12"})", messageCase::saved, {80, "12"}},
    messageCase{R"({"action":"save","dim":5,"clock":"11"})", messageCase::saved, {5, "24"}},
    messageCase{R"({"action":"save"})", messageCase::saved, {0, "24"}},
    messageCase{R"({"ACTION":"save","dim":10})", messageCase::saved, {10, "24"}},
    messageCase{R"({"action":"SAVE","dim":10})", messageCase::closed, {}},
    messageCase{R"({"action":"cancel"})", messageCase::closed, {}},
    messageCase{"null", messageCase::closed, {}},
    messageCase{"{}", messageCase::closed, {}},
    messageCase{R"({"action":"save","dim":12.5})", messageCase::ignored, {}},
    messageCase{R"({"action":"save","dim":"35"})", messageCase::ignored, {}},
    messageCase{"", messageCase::ignored, {}},
    messageCase{"not json", messageCase::ignored, {}},
    messageCase{"[]", messageCase::ignored, {}}};

class DialogMessage : public ::testing::TestWithParam<messageCase> {};

TEST_P(DialogMessage, SavesOnlyOnSaveAndClosesOnAnythingThatDecodes) {
  const messageCase& c = GetParam();
  recordingPlatform host;
  bool ended = false;
  try {
    actOnMessage(host, host, 101, c.Text);
  } catch (const processEnded& end) {
    ended = true;
    EXPECT_EQ(end.Code, 0);
  }
  EXPECT_EQ(ended, c.Outcome != messageCase::ignored);
  if (c.Outcome == messageCase::saved)
    EXPECT_THAT(host.Writes, ::testing::ElementsAre(c.Written));
  else
    EXPECT_TRUE(host.Writes.empty());
}

// Every message that would save, against a folder that refuses the write: nothing closes, and the
// notice over the dialog names the folder and the system's reason; Cancel still ends it.
TEST(DialogMessages, AFailedSaveKeepsTheDialogOpenAndSaysWhy) {
  for (const messageCase& c : messageCases) {
    if (c.Outcome != messageCase::saved) continue;
    SCOPED_TRACE(c.Text);
    recordingPlatform host;
    host.SaveFailure = "Read-only file system";
    EXPECT_NO_THROW(actOnMessage(host, host, 101, c.Text));
    EXPECT_THAT(host.Calls, ::testing::ElementsAre("saveSettings", "showNotice 101"));
    ASSERT_EQ(host.Notices.size(), 1u);
    EXPECT_EQ(host.Notices[0].Text, saveFailedNotice("/data", "Read-only file system"));
    EXPECT_THAT(host.Notices[0].Text,
                ::testing::StartsWith("Your settings could not be saved in /data: Read-only file system"));
    EXPECT_TRUE(host.Notices[0].Link.empty());
    EXPECT_TRUE(host.Writes.empty());
    EXPECT_THROW(actOnMessage(host, host, 101, R"({"action":"cancel"})"), processEnded);
  }
}

// The page keeps posting while a failure notice is open (the notice runs its own message loop):
// whatever arrives then waits until the notice is answered, and is then acted on in order.
TEST(DialogMessages, WhatArrivesWhileANoticeIsOpenWaitsForItsAnswer) {
  struct waitingCase {
    const char* name;
    std::vector<const char*> arriving;  // posted while the first failure notice is open
    bool saveFailsAgain;
    std::vector<std::string> calls;
    bool ends;
  };
  const waitingCase cases[] = {
      {"a second Save that succeeds",
       {R"({"action":"save","dim":20})"},
       false,
       {"saveSettings", "showNotice 101", "saveSettings", "quit"},
       true},
      {"a second Save that fails as well",
       {R"({"action":"save","dim":20})"},
       true,
       {"saveSettings", "showNotice 101", "saveSettings", "showNotice 101"},
       false},
      {"Save, then Cancel",
       {R"({"action":"save","dim":20})", R"({"action":"cancel"})"},
       true,
       {"saveSettings", "showNotice 101", "saveSettings", "showNotice 101", "quit"},
       true},
      {"Cancel", {R"({"action":"cancel"})"}, true, {"saveSettings", "showNotice 101", "quit"}, true},
      {"something that does not decode", {"not json"}, true, {"saveSettings", "showNotice 101"}, false},
  };
  for (const waitingCase& c : cases) {
    SCOPED_TRACE(c.name);
    recordingPlatform host;
    host.SaveFailure = "Read-only file system";
    int noticesOpen = 0;
    std::vector<std::size_t> callsWhileOpen;
    host.DuringNotice = [&] {
      ++noticesOpen;
      // Only the first notice gets the page's messages; later ones are answered at once.
      if (noticesOpen == 1) {
        if (!c.saveFailsAgain) host.SaveFailure.clear();
        for (const char* text : c.arriving) actOnMessage(host, host, 101, text);
        callsWhileOpen.push_back(host.Calls.size());
      }
    };
    bool ended = false;
    try {
      actOnMessage(host, host, 101, R"({"action":"save","dim":10})");
    } catch (const processEnded& end) {
      ended = true;
      EXPECT_EQ(end.Code, 0);
    }
    EXPECT_EQ(ended, c.ends);
    // Nothing happened while the first notice was open.
    EXPECT_THAT(callsWhileOpen, ::testing::ElementsAre(2u));
    EXPECT_THAT(host.Calls, ::testing::ElementsAreArray(c.calls));
    EXPECT_EQ(host.Writes.size(), c.saveFailsAgain ? 0u : 1u);
  }
  // Nothing is left waiting for the next dialog.
  recordingPlatform later;
  EXPECT_THROW(actOnMessage(later, later, 101, R"({"action":"cancel"})"), processEnded);
  EXPECT_THAT(later.Calls, ::testing::ElementsAre("quit"));
}

INSTANTIATE_TEST_SUITE_P(Messages, DialogMessage, ::testing::ValuesIn(messageCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tetsumado
