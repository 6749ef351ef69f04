/*
 * Checks the decisions behind starting a show when the user is away, without a clock or a desktop
 * session. News goes into idleWatch::on one item at a time, and the actions it returns are all
 * that the caller has to carry out. The watch remembers whether the user is away, what blocks a
 * show, whether one runs and how long the wait is, so the order of the calls matters. The other
 * tests cover choosing an idle source and turning settings and command-line arguments into that
 * wait.
 */
#include "idle_start.h"

#include <gtest/gtest.h>

#include <vector>

namespace tetsumado {
namespace {

using enum idleAction;
using actions = std::vector<idleAction>;

// The order in which sources are offered doesn't count. The cases fix the ranking as
// waylandIdleNotify, kdeIdle, mutterIdleMonitor, xIdleCounter; the X counter is listed first twice
// and loses both times.
TEST(PickIdleSource, TakesTheFirstOfferedInTheFixedOrder) {
  const struct {
    std::vector<idleSource> Offered;
    std::optional<idleSource> Picked;
  } cases[] = {
      {{}, std::nullopt},
      {{idleSource::xIdleCounter}, idleSource::xIdleCounter},
      // KWin offers both Wayland protocols, GNOME with XWayland both its monitor and an X server.
      {{idleSource::kdeIdle, idleSource::waylandIdleNotify}, idleSource::waylandIdleNotify},
      {{idleSource::xIdleCounter, idleSource::mutterIdleMonitor}, idleSource::mutterIdleMonitor},
      {{idleSource::xIdleCounter, idleSource::kdeIdle, idleSource::mutterIdleMonitor}, idleSource::kdeIdle},
  };
  for (const auto& c : cases) EXPECT_EQ(pickIdleSource(c.Offered), c.Picked) << c.Offered.size();
}

// Follows one full round. endShow is only a request: the show counts as running until showEnded
// arrives, and only then is the watch armed again.
TEST(IdleWatch, StartsWhenAwayEndsWhenBackAndWaitsAFreshSpellAfter) {
  idleWatch watch(60'000);
  EXPECT_EQ(watch.on(idleNews::away), actions{startShow});
  EXPECT_TRUE(watch.showRunning());
  EXPECT_EQ(watch.on(idleNews::away), actions{});  // one show at a time
  EXPECT_EQ(watch.on(idleNews::back), actions{endShow});
  EXPECT_EQ(watch.on(idleNews::back), actions{});  // asked once
  EXPECT_EQ(watch.on(idleNews::showEnded), actions{rearm});
  EXPECT_FALSE(watch.showRunning());
  EXPECT_EQ(watch.on(idleNews::away), actions{startShow});
}

// Here the show ends without any "back" before it. The end uses up the "away" that started it, so
// a new show needs a new one.
TEST(IdleWatch, AShowThatEndsOnItsOwnNeverRestartsBeforeTheNextSpell) {
  idleWatch watch(1000);
  EXPECT_EQ(watch.on(idleNews::away), actions{startShow});
  EXPECT_EQ(watch.on(idleNews::showEnded), actions{rearm});
  // The session has not said "away" again: nothing starts on a block lifting.
  EXPECT_EQ(watch.on(idleNews::blocksChanged, {}), actions{});
  // No show is running any more, so there is nothing to end.
  EXPECT_EQ(watch.on(idleNews::back), actions{});
}

TEST(IdleWatch, EachBlockHoldsTheShowBackUntilItLifts) {
  const idleBlocks blocks[] = {{.Inhibited = true}, {.Locked = true}, {.FullscreenFocused = true}};
  for (const idleBlocks& block : blocks) {
    SCOPED_TRACE(describeBlocks(block));
    idleWatch watch(1000);
    // A block that comes before the user leaves causes no action by itself; it is only remembered.
    EXPECT_EQ(watch.on(idleNews::blocksChanged, block), actions{});
    EXPECT_EQ(watch.on(idleNews::away), actions{});
    EXPECT_EQ(watch.on(idleNews::blocksChanged, block), actions{});
    // The "away" that was held back still counts, so the show starts as soon as the last block
    // lifts, without another "away".
    EXPECT_EQ(watch.on(idleNews::blocksChanged, {}), actions{startShow});
    // Lifted after the user came back: nothing.
    idleWatch later(1000);
    later.on(idleNews::blocksChanged, block);
    later.on(idleNews::away);
    later.on(idleNews::back);
    // "back" cancelled the waiting start, so the lifted block finds nothing to do.
    EXPECT_EQ(later.on(idleNews::blocksChanged, {}), actions{});
  }
}

TEST(IdleWatch, WhileTheShowRunsOnlyALockEndsIt) {
  const struct {
    idleBlocks Block;
    actions Then;
  } cases[] = {
      {{.Inhibited = true}, {}},
      {{.FullscreenFocused = true}, {}},  // the show's own windows
      {{.Locked = true}, {endShow}},
      {{.Inhibited = true, .Locked = true}, {endShow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(describeBlocks(c.Block));
    idleWatch watch(1000);
    watch.on(idleNews::away);
    EXPECT_EQ(watch.on(idleNews::blocksChanged, c.Block), c.Then);
    // If the lock already asked for the end, "back" must not ask a second time. In the other cases
    // the show still runs and "back" ends it.
    EXPECT_EQ(watch.on(idleNews::back), c.Then.empty() ? actions{endShow} : actions{});
  }
}

// waitChanged compares the new wait with the current one: equal does nothing, different arms the
// watch again, and 0 stops it.
TEST(IdleWatch, ANewWaitRearmsOffStopsAndTheSameWaitDoesNothing) {
  idleWatch watch(1000);
  EXPECT_EQ(watch.on(idleNews::waitChanged, {}, 1000), actions{});
  EXPECT_EQ(watch.on(idleNews::waitChanged, {}, 5000), actions{rearm});
  EXPECT_EQ(watch.waitMs(), 5000u);
  EXPECT_EQ(watch.on(idleNews::away), actions{startShow});
  // Turned off during the show: the watch goes, the show still ends on input.
  EXPECT_EQ(watch.on(idleNews::waitChanged, {}, 0), actions{stop});
  // With the wait at 0 the end of the show doesn't arm the watch again, unlike in the tests above.
  EXPECT_EQ(watch.on(idleNews::showEnded), actions{});
  EXPECT_EQ(watch.on(idleNews::away), actions{});

  // A watch that is created with a wait of 0 ignores "away" from the start.
  idleWatch off(0);
  EXPECT_EQ(off.on(idleNews::away), actions{});
}

TEST(DescribeBlocks, NamesEachOneInOrder) {
  EXPECT_EQ(describeBlocks({}), "none");
  EXPECT_EQ(describeBlocks({.Inhibited = true, .Locked = true}), "inhibited, locked");
  EXPECT_EQ(describeBlocks({.Locked = true, .FullscreenFocused = true}),
            "locked, a full-screen window has the focus");
}

// The first argument is minutes from the settings, the second optional seconds from the command
// line, and the result is milliseconds. Minutes are held to 0 to 120, so 500 gives 120 × 60,000 =
// 7,200,000 and -3 gives 0, which means off.
TEST(IdleWaitMs, GivenSecondsOverTheSavedMinutesHeldToTheirRange) {
  EXPECT_EQ(idleWaitMs(0, std::nullopt), 0u);
  EXPECT_EQ(idleWaitMs(1, std::nullopt), 60'000u);
  EXPECT_EQ(idleWaitMs(120, std::nullopt), 7'200'000u);
  EXPECT_EQ(idleWaitMs(500, std::nullopt), 7'200'000u);
  EXPECT_EQ(idleWaitMs(-3, std::nullopt), 0u);
  EXPECT_EQ(idleWaitMs(0, 3u), 3000u);  // the command line even when the setting is off
  // Given seconds replace the minutes and aren't added to them: 7200 × 1000, with nothing from the
  // 10.
  EXPECT_EQ(idleWaitMs(10, 7200u), 7'200'000u);
}

TEST(ReadIdleCommand, ReadsTheModeAndItsSeconds) {
  // Seconds must be a whole number from 1 to 7200, so 0, 7201, "5s" and a missing value clear
  // Readable. Asked stays true then, so the caller can tell a bad idle command from none at all.
  // The options may come in either order, and "--idler" doesn't count as "--idle". Texts for the
  // minutes are collected as they stand and judged later by idleMinutes.
  const struct {
    std::vector<std::string> Args;
    idleCommand Read;
  } cases[] = {
      {{}, {}},
      {{"/s"}, {}},
      {{"--idle"}, {.Asked = true}},
      {{"-idle"}, {.Asked = true}},
      {{"--idle", "--idle-seconds", "5"}, {.Asked = true, .WaitSeconds = 5u}},
      {{"--idle-seconds=7200", "--idle"}, {.Asked = true, .WaitSeconds = 7200u}},
      {{"--idle", "--idle-seconds=0"}, {.Asked = true, .Readable = false}},
      {{"--idle", "--idle-seconds=7201"}, {.Asked = true, .Readable = false}},
      {{"--idle", "--idle-seconds", "5s"}, {.Asked = true, .Readable = false}},
      {{"--idle", "--idle-seconds"}, {.Asked = true, .Readable = false}},
      {{"--idle", "--idle-seconds="}, {.Asked = true, .Readable = false}},
      {{"--idler"}, {}},
      {{"--idle", "--idle-minutes", "5", "--idle-minutes=x"}, {.Asked = true, .Minutes = {"5", "x"}}},
  };
  for (const auto& c : cases) {
    const idleCommand read = readIdleCommand(c.Args);
    EXPECT_EQ(read, c.Read) << (c.Args.empty() ? "none" : c.Args.front()) << " " << c.Args.size();
  }
}

TEST(IdleMinutes, TheCommandLineOverTheSavedSettingReadAsAFlag) {
  settings saved;
  saved.Idle = 10;
  EXPECT_EQ(idleMinutes(saved, {}), 10);
  EXPECT_EQ(idleMinutes(saved, readIdleCommand({"--idle", "--idle-minutes", "3"})), 3);
  // 0 is a valid value that turns the wait off, so it must not be taken for "nothing given".
  EXPECT_EQ(idleMinutes(saved, readIdleCommand({"--idle", "--idle-minutes=0"})), 0);
  // Too large a number is readable and is held to 120, while a text that isn't a number is passed
  // over.
  EXPECT_EQ(idleMinutes(saved, readIdleCommand({"--idle", "--idle-minutes", "500"})), 120);
  // Unreadable texts leave the saved value; the last readable one counts.
  EXPECT_EQ(idleMinutes(saved, readIdleCommand({"--idle", "--idle-minutes", "x"})), 10);
  // "y" comes later but can't be read, so it doesn't undo the "4" before it.
  EXPECT_EQ(idleMinutes(saved, readIdleCommand({"--idle-minutes", "4", "--idle-minutes", "y"})), 4);
}

}  // namespace
}  // namespace tetsumado
