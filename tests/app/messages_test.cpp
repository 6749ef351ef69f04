#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modes.h"
#include "recording_platform.h"

namespace tetsumado {
namespace {

using testing::processEnded;
using testing::recordingPlatform;

struct messageCase {
  const char* Text;
  enum { ignored, closed, saved } Outcome;
  settings Written;
};

class DialogMessage : public ::testing::TestWithParam<messageCase> {};

TEST_P(DialogMessage, SavesOnlyOnSaveAndClosesOnAnythingThatDecodes) {
  const messageCase& c = GetParam();
  recordingPlatform host;
  bool ended = false;
  try {
    actOnMessage(host, c.Text);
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

INSTANTIATE_TEST_SUITE_P(
    Messages, DialogMessage,
    ::testing::Values(
        messageCase{R"({"action":"save","dim":35,"clock":"24"})", messageCase::saved, {35, "24"}},
        messageCase{R"({"action":"save","dim":95,"clock":"12"})", messageCase::saved, {80, "12"}},
        messageCase{R"({"action":"save","dim":5,"clock":"11"})", messageCase::saved, {5, "24"}},
        messageCase{R"({"action":"save"})", messageCase::saved, {0, "24"}},
        messageCase{R"({"ACTION":"save","dim":10})", messageCase::saved, {10, "24"}},
        messageCase{R"({"action":"SAVE","dim":10})", messageCase::closed, {}},
        messageCase{R"({"action":"cancel"})", messageCase::closed, {}},
        messageCase{"null", messageCase::closed, {}}, messageCase{"{}", messageCase::closed, {}},
        messageCase{R"({"action":"save","dim":12.5})", messageCase::ignored, {}},
        messageCase{R"({"action":"save","dim":"35"})", messageCase::ignored, {}},
        messageCase{"", messageCase::ignored, {}}, messageCase{"not json", messageCase::ignored, {}},
        messageCase{"[]", messageCase::ignored, {}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace tetsumado
