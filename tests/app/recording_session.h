#pragma once
// An idle session that writes down what the watch asks of it, in one order, and answers from a
// script: the sources offered, the blocks, and the news next() hands out one at a time.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "idle_seam.h"

namespace tetsumado::testing {

// Thrown by next() once the script has no news left: the watch would sleep for ever.
struct scriptEnded {};

class recordingSession : public idleSession {
 public:
  // The script.
  bool Claimed = true;
  std::vector<idleSource> Offered;
  idleBlocks Blocks;
  // Each news, with the blocks the session holds from then on (blocksChanged comes with its own).
  struct step {
    sessionNews News;
    idleBlocks Blocks;
    std::function<void()> Before;  // runs as the news is handed out (a settings file rewritten, say)
  };
  std::deque<step> Script;

  // What happened.
  std::vector<std::string> Calls;

  bool claimWatch() override {
    Calls.push_back("claimWatch");
    return Claimed;
  }
  std::vector<idleSource> offeredSources() override {
    Calls.push_back("offeredSources");
    return Offered;
  }
  void useSource(idleSource source) override { Calls.push_back("useSource " + std::string(idleSourceName(source))); }
  void watchIdle(std::uint32_t waitMs) override { Calls.push_back("watchIdle " + std::to_string(waitMs)); }
  idleBlocks blocks() override { return Blocks; }
  sessionNews next() override {
    if (Script.empty()) throw scriptEnded{};
    const step now = Script.front();
    Script.pop_front();
    if (now.News.Kind == sessionNews::kind::blocksChanged) Blocks = now.Blocks;
    Calls.push_back("next");
    if (now.Before) now.Before();
    return now.News;
  }
  void startShow() override { Calls.push_back("startShow"); }
  void endShow() override { Calls.push_back("endShow"); }
};

}  // namespace tetsumado::testing
