#include "input_watch.h"

#include <gtest/gtest.h>

#include <climits>

namespace tetsumado {
namespace {

TEST(MovedTooFar, IsMoreThanTwelvePixelsForAnyTwoPoints) {
  const struct {
    point From, To;
    bool Far;
  } cases[] = {
      {{0, 0}, {12, 0}, false},
      {{0, 0}, {0, -12}, false},
      {{0, 0}, {13, 0}, true},
      {{0, 0}, {9, 9}, true},   // 162
      {{0, 0}, {8, 8}, false},  // 128
      {{-5, -5}, {-13, -5}, false},
      // Squares that wrap in 32 bits: 65536² is 0 there, 46341² is negative.
      {{0, 0}, {65536, 0}, true},
      {{0, 0}, {46341, 0}, true},
      {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, true},
      {{INT_MAX, 0}, {INT_MIN, 0}, true},
      {{INT_MIN, INT_MAX}, {INT_MIN, INT_MAX}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(movedTooFar(c.From, c.To), c.Far)
        << c.From.X << "," << c.From.Y << " -> " << c.To.X << "," << c.To.Y;
}

TEST(InputWatch, OtherInputCountsOnlyInAStillPoll) {
  inputWatch watch({{100, 100}, 7});
  EXPECT_FALSE(watch.ends({{100, 100}, 7}));
  EXPECT_FALSE(watch.ends({{101, 100}, 8}));  // moved a little while the tick changed
  EXPECT_FALSE(watch.ends({{101, 100}, 8}));  // still, no new input
  EXPECT_TRUE(watch.ends({{101, 100}, 9}));   // still, new input
}

TEST(InputWatch, DistanceIsAlwaysFromTheStart) {
  inputWatch watch({{100, 100}, 7});
  EXPECT_FALSE(watch.ends({{106, 100}, 7}));
  EXPECT_FALSE(watch.ends({{112, 100}, 7}));
  EXPECT_TRUE(watch.ends({{113, 100}, 7}));
}

}  // namespace
}  // namespace tetsumado
