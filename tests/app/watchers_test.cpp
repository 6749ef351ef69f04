#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modes.h"
#include "recording_platform.h"

namespace tetsumado {
namespace {

using testing::processEnded;
using testing::recordingPlatform;

// Runs the input watcher over scripted readings (the first pair is taken after the grace) and
// gives back how it ended: 0 when it ended the show, -1 when it was still watching after a minute.
int watchOver(recordingPlatform& host) {
  try {
    watchInput(host);
  } catch (const processEnded& ended) {
    return ended.Code;
  }
  return -2;
}

TEST(InputWatcher, ReadsNothingDuringTheGrace) {
  recordingPlatform host;
  host.Pointers = {{500, 500}, {500, 500}, {600, 500}};
  EXPECT_EQ(watchOver(host), 0);
  ASSERT_GE(host.Calls.size(), 3u);
  EXPECT_EQ(host.Calls[0], "sleep 1500");
  EXPECT_EQ(host.Calls[1], "pointer");
  EXPECT_EQ(host.Calls[2], "lastInputTick");
  EXPECT_EQ(host.Calls[3], "sleep 50");
}

struct pollCase {
  const char* Name;
  std::deque<point> Pointers;
  std::deque<std::uint64_t> Ticks;
  int Ending;  // 0 ends the show, -1 keeps watching
};

class InputWatcherPolls : public ::testing::TestWithParam<pollCase> {};

TEST_P(InputWatcherPolls, EndsOnlyOnRealInput) {
  recordingPlatform host;
  host.Pointers = GetParam().Pointers;
  host.Ticks = GetParam().Ticks;
  EXPECT_EQ(watchOver(host), GetParam().Ending);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputWatcherPolls,
    ::testing::Values(
        // Movement is measured from where the pointer was when the grace ended, wherever that is.
        pollCase{"stillPointerFarFromOrigin", {{700, 300}}, {5}, -1},
        pollCase{"twelvePixelsStays", {{100, 100}, {112, 100}}, {5}, -1},
        pollCase{"twelvePixelsUpStays", {{100, 100}, {100, 88}}, {5}, -1},
        pollCase{"thirteenPixelsEnds", {{100, 100}, {113, 100}}, {5}, 0},
        pollCase{"nineAndNineEnds", {{100, 100}, {109, 109}}, {5}, 0},
        pollCase{"slowDriftAddsUp", {{100, 100}, {104, 100}, {108, 100}, {112, 100}, {113, 100}}, {5}, 0},
        pollCase{"keyWithPointerStillEnds", {{100, 100}}, {5, 5, 6}, 0},
        pollCase{"keyWhileMovingDoesNot", {{100, 100}, {103, 100}}, {5, 6}, -1},
        pollCase{"laterKeyInStillPollEnds", {{100, 100}, {103, 100}, {103, 100}}, {5, 6, 6, 7}, 0},
        pollCase{"jumpAcrossAWideDesktopEnds", {{-2147483647, 0}, {2147483647, 0}}, {5}, 0},
        pollCase{"jumpWhoseSquareWrapsIn32BitsEnds", {{0, 0}, {65536, 0}}, {5}, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ParentWatcher, EndsAtTheFirstPollThatFindsNoParent) {
  recordingPlatform host;
  host.ParentAlive = {false};
  EXPECT_THROW(watchParent(host, 5), processEnded);
  EXPECT_THAT(host.Calls, ::testing::ElementsAre("sleep 500", "exitProcess 0"));
}

}  // namespace
}  // namespace tetsumado
