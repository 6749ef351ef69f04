#pragma once
// How often a view's web processes may end before the view stops starting them again: one rule
// for every engine.
#include <cstdint>
#include <deque>

namespace tetsumado {

// Every end is recovered from (the page reloaded, the view made again) until more than
// processRestarts of them fall within processFailureSpanMs; the one after that is given up on.
// The span is long enough for a crash on every load of the page to be caught on the slowest
// machine, and short enough that a show running all night lives through an occasional end.
inline constexpr int processRestarts = 2;
inline constexpr std::uint64_t processFailureSpanMs = 60'000;

class processFailures {
 public:
  // Records an end at nowMs (any clock that never goes back); whether to recover from it.
  bool recover(std::uint64_t nowMs);
  // The ends within the span up to the last one recorded, that one included.
  int recent() const { return static_cast<int>(ends_.size()); }

 private:
  std::deque<std::uint64_t> ends_;
};

}  // namespace tetsumado
