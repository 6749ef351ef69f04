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
    actOnMessage(host, 101, c.Text);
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
    EXPECT_NO_THROW(actOnMessage(host, 101, c.Text));
    EXPECT_THAT(host.Calls, ::testing::ElementsAre("saveSettings", "showNotice 101"));
    ASSERT_EQ(host.Notices.size(), 1u);
    EXPECT_EQ(host.Notices[0].Text, saveFailedNotice("/data", "Read-only file system"));
    EXPECT_THAT(host.Notices[0].Text,
                ::testing::StartsWith("Your settings could not be saved in /data: Read-only file system"));
    EXPECT_TRUE(host.Notices[0].Link.empty());
    EXPECT_TRUE(host.Writes.empty());
    EXPECT_THROW(actOnMessage(host, 101, R"({"action":"cancel"})"), processEnded);
  }
}

INSTANTIATE_TEST_SUITE_P(Messages, DialogMessage, ::testing::ValuesIn(messageCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tetsumado
