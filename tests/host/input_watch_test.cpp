#include "input_watch.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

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

// One step of a trail: a position seen by a window, or (Window 0) the windows losing the pointer.
struct sighting {
  std::uint64_t Window;
  point At;
};

TEST(PointerTrail, MovesOnlyWithinTheWindowThatSeesThePointer) {
  const struct {
    const char* Name;
    std::vector<sighting> Steps;
    point Where;
  } cases[] = {
      {"firstSightIsAStart", {{1, {700, 300}}}, {0, 0}},
      {"movesInOneWindowAddUp", {{1, {100, 100}}, {1, {105, 100}}, {1, {105, 93}}}, {5, -7}},
      // The second monitor's window reports its own origin plus its coordinates: no jump.
      {"enteringAnotherWindowIsAStart", {{1, {100, 100}}, {2, {2000, 500}}, {2, {2004, 500}}}, {4, 0}},
      {"backInTheFirstWindowIsAStartToo",
       {{1, {100, 100}}, {2, {2000, 500}}, {1, {50, 50}}, {1, {53, 50}}},
       {3, 0}},
      // The screens went off and the pointer came back elsewhere in the same window.
      {"lostThenSeenAgainIsAStart", {{1, {100, 100}}, {0, {}}, {1, {900, 900}}, {1, {901, 900}}}, {1, 0}},
      {"runsOffThePlaneWithoutWrapping",
       {{1, {0, 0}}, {1, {2147483000, 0}}, {0, {}}, {1, {0, 0}}, {1, {2147483000, 0}}},
       {2147483647, 0}},
  };
  for (const auto& c : cases) {
    pointerTrail trail;
    for (const sighting& step : c.Steps) {
      if (step.Window == 0)
        trail.lost();
      else
        trail.seen(step.Window, step.At);
    }
    EXPECT_EQ(trail.where(), c.Where) << c.Name;
  }
}

}  // namespace
}  // namespace tetsumado
