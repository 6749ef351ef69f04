/*
 * Drops the ends that are 60000 ms old or older, adds the new one and counts: after ends at 0 and
 * 20000, one at 59999 is refused, one at 60000 recovered from.
 */
#include "process_failures.h"

namespace tetsumado {

bool processFailures::recover(std::uint64_t nowMs) {
  while (!ends_.empty() && nowMs - ends_.front() >= processFailureSpanMs) ends_.pop_front();
  ends_.push_back(nowMs);
  return recent() <= processRestarts;
}

}  // namespace tetsumado
