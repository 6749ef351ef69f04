// When a view stops recovering from its web processes ending.
#include "process_failures.h"

#include <gtest/gtest.h>

#include <vector>

namespace tetsumado {
namespace {

// Each entry of recovered is the answer to the end at the same position; recent is the count after
// the last end.
struct failureCase {
  const char* name;
  std::vector<std::uint64_t> ends;  // ms
  std::vector<bool> recovered;
  int recent;
};

// The span is 60,000 ms with its far edge excluded. At 59,999 the end at 0 still counts and the
// third is refused; at 60,000 it has dropped out, leaving two. A refused end is counted too, hence
// the 4 in the last case.
TEST(ProcessFailures, GivesUpOnlyWhenEndsCrowdTogether) {
  const failureCase cases[] = {
      {"one end", {1000}, {true}, 1},
      {"two quick ends", {1000, 1500}, {true, true}, 2},
      {"three quick ends", {1000, 1500, 2000}, {true, true, false}, 3},
      {"three ends just within the span", {0, 30'000, 59'999}, {true, true, false}, 3},
      {"three ends across the span", {0, 30'000, 60'000}, {true, true, true}, 2},
      {"an end an hour all night", {0, 3'600'000, 7'200'000, 10'800'000}, {true, true, true, true}, 1},
      {"a crash on every load", {0, 2'000, 4'000, 6'000}, {true, true, false, false}, 4},
  };
  for (const failureCase& each : cases) {
    SCOPED_TRACE(each.name);
    processFailures failures;
    std::vector<bool> recovered;
    for (const std::uint64_t at : each.ends) recovered.push_back(failures.recover(at));
    EXPECT_EQ(recovered, each.recovered);
    EXPECT_EQ(failures.recent(), each.recent);
  }
}

}  // namespace
}  // namespace tetsumado
