/*
 * Drives the idle watch with a script of session news and checks the exact calls it makes in
 * answer. A test queues its news in an idleRun, runs the watch, then compares the returned code
 * and the order of Session.Calls. One "next" is recorded for each piece of news taken; asking
 * again once the script is empty ends the run without recording another. The last call in the list
 * is therefore the watch's reaction to the last news, or that "next" itself when it did nothing.
 */
#include "idle_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_platform.h"
#include "recording_session.h"
#include "event_log.h"

namespace tetsumado::testing {
namespace {

using kind = sessionNews::kind;
using calls = std::vector<std::string>;

// One watch with its own session and files, set up so that a test changes only what it is about:
// one source on offer and a saved wait of 5 minutes.
struct idleRun {
  recordingSession Session;
  recordingPlatform Files;

  idleRun() {
    Session.Offered = {idleSource::xIdleCounter};
    Files.Saved.Idle = 5;
  }
  // Queues one step; steps are taken in the order they were added, so the whole script must be
  // queued before run.
  void then(kind news, idleBlocks blocks = {}, int code = 0) { Session.Script.push_back({{news, code}, blocks, {}}); }
  // The watch's code, or nothing when it was still waiting once the script ran out.
  std::optional<int> run(const idleCommand& command = {.Asked = true}) {
    try {
      return runIdleWatch(Session, Files, command);
    } catch (const scriptEnded&) {
      return std::nullopt;
    }
  }
};

// The saved wait is in minutes and the session is armed in milliseconds: 5 * 60 * 1000 = 300000.
const std::string armFiveMinutes = "watchIdle 300000";

TEST(IdleMode, RunsTheShowEachSpellAndEndsItWhenTheSessionSeesInput) {
  // After "endShow" the wait is armed again only once showEnded arrives, not at the back that
  // caused it. In the second spell showEnded comes first, so the wait is armed at once and the
  // later back causes no call.
  idleRun r;
  r.then(kind::away);
  r.then(kind::back);
  r.then(kind::showEnded, {}, 0);
  r.then(kind::away);
  r.then(kind::showEnded, {}, 0);  // ended on its own input before the session said so
  r.then(kind::back);
  EXPECT_EQ(r.run(), std::nullopt);
  EXPECT_EQ(r.Session.Calls, (calls{"claimWatch", "offeredSources", "useSource the X server's IDLETIME counter",
                                    armFiveMinutes, "next", "startShow", "next", "endShow", "next", armFiveMinutes,
                                    "next", "startShow", "next", armFiveMinutes, "next"}));
}

TEST(IdleMode, ASecondWatchDoesNothingElse) {
  idleRun r;
  r.Session.Claimed = false;
  // Stays in the script: the call list below has no "next", so the watch returned before asking
  // for news.
  r.then(kind::away);
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.Session.Calls, calls{"claimWatch"});
}

TEST(IdleMode, OffInTheSettingsEndsAtOnceUnlessTheCommandLineGivesAWait) {
  idleRun r;
  r.Files.Saved.Idle = 0;
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.Session.Calls, calls{"claimWatch"});

  idleRun given;
  given.Files.Saved.Idle = 0;
  given.then(kind::away);
  EXPECT_EQ(given.run({.Asked = true, .WaitSeconds = 3u}), std::nullopt);
  // Index 3 is the arming call, after claimWatch, offeredSources and useSource; 3 seconds become
  // 3000 ms.
  EXPECT_EQ(given.Session.Calls.at(3), "watchIdle 3000");
  EXPECT_EQ(given.Session.Calls.back(), "startShow");

  idleRun minutes;
  minutes.then(kind::away);
  // The wait goes through the real command line reader, and its 2 minutes (120000 ms) win over the
  // saved 5.
  EXPECT_EQ(minutes.run(readIdleCommand({"--idle", "--idle-minutes", "2"})), std::nullopt);
  EXPECT_EQ(minutes.Session.Calls.at(3), "watchIdle 120000");
}

TEST(IdleMode, AsksTheSessionsSourcesInTheirOrderAndFailsWithoutOne) {
  idleRun r;
  // The counter is listed first, yet the KDE source is the one used: the order of preference is
  // the watch's, not that of the offered list.
  r.Session.Offered = {idleSource::xIdleCounter, idleSource::kdeIdle, idleSource::mutterIdleMonitor};
  EXPECT_EQ(r.run(), std::nullopt);
  EXPECT_EQ(r.Session.Calls.at(2), "useSource org_kde_kwin_idle");

  idleRun none;
  none.Session.Offered = {};
  EXPECT_EQ(none.run(), 1);
  EXPECT_EQ(none.Session.Calls, (calls{"claimWatch", "offeredSources"}));
}

TEST(IdleMode, ABlockHoldsTheShowUntilItLiftsAndALockEndsIt) {
  idleRun r;
  r.Session.Blocks.Inhibited = true;  // already there when the watch starts
  r.then(kind::away);
  // Lifting the block starts the show without a second away, so the watch has to remember that the
  // session is already idle.
  r.then(kind::blocksChanged, {});
  r.then(kind::blocksChanged, {.Locked = true});
  r.then(kind::showEnded, {.Locked = true}, 143);
  // The lock still holds here, so this away is taken but no "startShow" follows it.
  r.then(kind::away);
  EXPECT_EQ(r.run(), std::nullopt);
  EXPECT_EQ(r.Session.Calls, (calls{"claimWatch", "offeredSources", "useSource the X server's IDLETIME counter",
                                    armFiveMinutes, "next", "next", "startShow", "next", "endShow", "next",
                                    armFiveMinutes, "next"}));
}

TEST(IdleMode, FollowsTheSettingsFileAndEndsWhenTurnedOffOrTheSessionGoes) {
  idleRun r;
  // The returned callback runs later, during the watch, so it holds its own copy of minutes and a
  // reference to r.
  const auto save = [&](std::int64_t minutes) { return [&r, minutes] { r.Files.Saved.Idle = minutes; }; };
  r.Session.Script = {
      {{kind::settingsChanged}, {}, save(5)},  // rewritten, the same wait: nothing
      {{kind::settingsChanged}, {}, save(1)},
      {{kind::away}, {}, {}},
      {{kind::settingsChanged}, {}, save(0)},  // off while the show runs: the watch goes, the show stays
  };
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.Session.Calls, (calls{"claimWatch", "offeredSources", "useSource the X server's IDLETIME counter",
                                    armFiveMinutes, "next", "next", "watchIdle 60000", "next", "startShow",
                                    "next"}));

  // The session's end stops a running show first, unlike turning the setting off above; with no
  // show running there is nothing to end.
  idleRun ended;
  ended.then(kind::away);
  ended.then(kind::sessionEnded);
  EXPECT_EQ(ended.run(), 0);
  EXPECT_EQ(ended.Session.Calls.back(), "endShow");  // the show goes with its watch
  idleRun endedWaiting;
  endedWaiting.then(kind::sessionEnded);
  EXPECT_EQ(endedWaiting.run(), 0);
  EXPECT_EQ(endedWaiting.Session.Calls.back(), "next");

  // The command line's seconds win over the file's changes.
  idleRun given;
  given.Session.Script = {{{kind::settingsChanged}, {}, save(9)}};
  // save changes r's settings, so this step needs a callback that changes given's.
  given.Session.Script.front().Before = [&given] { given.Files.Saved.Idle = 9; };
  EXPECT_EQ(given.run({.Asked = true, .WaitSeconds = 2u}), std::nullopt);
  // The changed file is noticed but not followed: arming for 9 minutes would have added a
  // "watchIdle" after this "next".
  EXPECT_EQ(given.Session.Calls.back(), "next");
}

TEST(IdleMode, TheLogSaysWhatTheWatchDid) {
  idleRun r;
  r.then(kind::away);
  r.then(kind::back);
  r.then(kind::showEnded, {}, 143);
  startLog("/data/tetsumado.log", "idle", r.Files);
  EXPECT_EQ(r.run(), std::nullopt);
  stopLog();
  std::string log;
  // The lines are joined so that each phrase may stand anywhere in the log; their order is not
  // checked.
  for (const std::string& line : r.Files.LogLines) log += line;
  for (const char* said : {"watching the X server's IDLETIME counter for 5 min idle; blocks: none",
                           "the session is idle", "starting the show", "the session sees input again",
                           "ending the show", "the show ended with code 143", "waiting for 5 min idle"})
    EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;
}

}  // namespace
}  // namespace tetsumado::testing
