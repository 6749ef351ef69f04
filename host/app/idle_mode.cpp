/*
 * Turns the session's news into starts and ends of the show. The set-up claims the watch, works
 * out the wait and picks a source, leaving early when one of these fails; then the loop hands each
 * piece of news to idleWatch, which decides, and carries out the actions it returns in order. The
 * loop keeps its own copy of the blocks, for the log and to tell real changes from repeats.
 */
#include "idle_mode.h"

#include <string>

#include "event_log.h"

namespace tetsumado {

namespace {

std::uint32_t chosenWaitMs(storage& files, const idleCommand& command) {
  return idleWaitMs(idleMinutes(files.loadSettings(), command), command.WaitSeconds);
}

std::string describeWait(std::uint32_t waitMs) {
  // Whole minutes read as minutes, the rest as seconds with any fraction cut: 120000 gives "2
  // min", 90000 "90 s", 61500 "61 s".
  return waitMs % 60'000 == 0 ? std::to_string(waitMs / 60'000) + " min" : std::to_string(waitMs / 1000) + " s";
}

}  // namespace

int runIdleWatch(idleSession& session, storage& files, const idleCommand& command) {
  if (!session.claimWatch()) {
    logEvent("another idle watch runs in this session: nothing to do");
    return 0;
  }
  const std::uint32_t waitMs = chosenWaitMs(files, command);
  if (waitMs == 0) {
    logEvent("idle start is off in the settings");
    return 0;
  }
  const std::vector<idleSource> offered = session.offeredSources();
  const std::optional<idleSource> source = pickIdleSource(offered);
  if (!source) {
    logEvent("the session offers no idle time to watch");
    return 1;
  }
  session.useSource(*source);
  idleWatch watch(waitMs);
  session.watchIdle(waitMs);
  idleBlocks blocks = session.blocks();
  // Gives the watch the blocks already in force before the first news; the actions returned here
  // are not used.
  watch.on(idleNews::blocksChanged, blocks);
  logEvent("watching " + std::string(idleSourceName(*source)) + " for " + describeWait(waitMs) +
           " idle; blocks: " + describeBlocks(blocks));

  for (;;) {
    const sessionNews news = session.next();
    std::vector<idleAction> actions;
    switch (news.Kind) {
      case sessionNews::kind::away:
        logEvent("the session is idle");
        actions = watch.on(idleNews::away);
        if (actions.empty()) logEvent("not starting: " + describeBlocks(blocks));
        break;
      case sessionNews::kind::back:
        logEvent("the session sees input again");
        actions = watch.on(idleNews::back);
        break;
      case sessionNews::kind::blocksChanged: {
        const idleBlocks now = session.blocks();
        // Continues the outer loop: unchanged blocks are neither logged nor passed to the watch.
        if (now == blocks) continue;
        blocks = now;
        logEvent("blocks: " + describeBlocks(blocks));
        actions = watch.on(idleNews::blocksChanged, blocks);
        break;
      }
      case sessionNews::kind::showEnded:
        logEvent("the show ended with code " + std::to_string(news.ShowCode));
        actions = watch.on(idleNews::showEnded);
        break;
      case sessionNews::kind::settingsChanged:
        // Settings are read afresh, but the command line still takes part in the choice as it did
        // at the start.
        actions = watch.on(idleNews::waitChanged, {}, chosenWaitMs(files, command));
        break;
      case sessionNews::kind::sessionEnded:
        logEvent("the session ended");
        // Returning skips the action loop below, so a running show has to be ended here.
        if (watch.showRunning()) session.endShow();
        return 0;
    }
    for (const idleAction action : actions) {
      switch (action) {
        case idleAction::startShow:
          logEvent("starting the show");
          session.startShow();
          break;
        case idleAction::endShow:
          logEvent("ending the show");
          session.endShow();
          break;
        case idleAction::rearm:
          logEvent("waiting for " + describeWait(watch.waitMs()) + " idle");
          // Asks the watch, because the local waitMs keeps the starting value after a settings
          // change.
          session.watchIdle(watch.waitMs());
          break;
        case idleAction::stop:
          logEvent("idle start was turned off");
          return 0;
      }
    }
  }
}

}  // namespace tetsumado
