/*
 * Checks integer arithmetic on monitor rectangles and dialog sizes, with no window system
 * involved. Left and Top belong to a rectangle, Right and Bottom lie just outside it, and the edge
 * cases rest on that rule. The monitor tests cover ordering, overlap, containers and the nearest
 * monitor, the dialog tests scaling and placement. Inputs near the 32-bit limits make sure that
 * sums and squares don't wrap.
 */
#include "geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tetsumado {
namespace {

using ::testing::ElementsAre;

// The input is unsorted on purpose. Two monitors share Left 0, so their Top values, 0 and 1080,
// decide between them.
TEST(OrderMonitors, SortsByLeftThenTop) {
  EXPECT_THAT(
      orderMonitors({{1920, 0, 3840, 1080}, {0, 1080, 1920, 2160}, {-1280, 0, 0, 1024}, {0, 0, 1920, 1080}}),
      ElementsAre(rect{-1280, 0, 0, 1024}, rect{0, 0, 1920, 1080}, rect{0, 1080, 1920, 2160},
                  rect{1920, 0, 3840, 1080}));
  // An empty list becomes one 1920 by 1080 monitor, so callers have at least one rectangle to work
  // with.
  EXPECT_THAT(orderMonitors({}), ElementsAre(rect{0, 0, 1920, 1080}));
}

// Rectangles that only touch have nothing in common: "beside" starts at 1920, where the monitor
// ends, which leaves a width of zero. An empty rectangle inside the monitor gives nothing too.
TEST(Intersection, IsTheCommonAreaOrNothing) {
  const rect monitor{0, 0, 1920, 1080};
  const struct {
    const char* Name;
    rect Other;
    std::optional<rect> Expected;
  } cases[] = {
      {"workAreaBelowAPanel", {0, 32, 1920, 1080}, rect{0, 32, 1920, 1080}},
      {"overlapAcrossAnEdge", {1000, 500, 3000, 2000}, rect{1000, 500, 1920, 1080}},
      {"containedWhole", {10, 20, 30, 40}, rect{10, 20, 30, 40}},
      {"sameRectangle", monitor, monitor},
      {"beside", {1920, 0, 3840, 1080}, std::nullopt},
      {"below", {0, 1080, 1920, 2160}, std::nullopt},
      {"farAway", {-5000, -5000, -4000, -4000}, std::nullopt},
      {"empty", {100, 100, 100, 200}, std::nullopt},
  };
  // Each case runs both ways round, because the common area must not depend on which rectangle
  // comes first.
  for (const auto& c : cases) {
    EXPECT_EQ(intersection(monitor, c.Other), c.Expected) << c.Name;
    EXPECT_EQ(intersection(c.Other, monitor), c.Expected) << c.Name << " (swapped)";
  }
}

TEST(WithoutContainers, LeavesOutRepeatsAndWhatHoldsAnotherMonitor) {
  // A 3840-wide output the user split into two monitors: RandR lists all three.
  EXPECT_THAT(withoutContainers({{0, 0, 3840, 1080}, {0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}),
              ElementsAre(rect{0, 0, 1920, 1080}, rect{1920, 0, 3840, 1080}));
  // Of two equal rectangles the first one stays, and the rest keep their order; the result isn't
  // sorted.
  EXPECT_THAT(withoutContainers({{1920, 0, 3840, 1080}, {0, 0, 1920, 1080}, {1920, 0, 3840, 1080}}),
              ElementsAre(rect{1920, 0, 3840, 1080}, rect{0, 0, 1920, 1080}));
  // Overlap alone removes nothing: neither rectangle holds the other whole.
  EXPECT_THAT(withoutContainers({{0, 0, 1920, 1080}, {960, 0, 2880, 1080}}),
              ElementsAre(rect{0, 0, 1920, 1080}, rect{960, 0, 2880, 1080}));
  EXPECT_THAT(withoutContainers({}), ElementsAre());
  // A rectangle contains itself. Repeats therefore need their own rule in withoutContainers, or
  // two equal monitors would rule each other out.
  EXPECT_TRUE(contains({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_FALSE(contains({0, 0, 10, 10}, {5, 5, 11, 10}));
}

TEST(NearestTo, MeasuresToTheNearestPixelInside) {
  const rect r{0, 0, 100, 50};
  EXPECT_EQ(squaredDistance(r, {10, 10}), 0);
  EXPECT_EQ(squaredDistance(r, {99, 49}), 0);
  EXPECT_EQ(squaredDistance(r, {100, 10}), 1);  // Right is outside: the last pixel is 99
  EXPECT_EQ(squaredDistance(r, {-3, 10}), 9);
  // The last pixel inside is 99,49, so both distances are 4 and the result is 16 + 16 = 32.
  EXPECT_EQ(squaredDistance(r, {103, 53}), 32);
  // The true distance on each axis is 2^32 - 1, and its square would not leave room for a sum in
  // 64 bits. Each axis is held to INT32_MAX, so the sum of both squares stays just below 2^63.
  EXPECT_EQ(squaredDistance({INT32_MIN, INT32_MIN, INT32_MIN + 1, INT32_MIN + 1}, {INT32_MAX, INT32_MAX}),
            2 * std::int64_t{INT32_MAX} * INT32_MAX);

  const std::vector<rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}, {-1280, 0, 0, 1024}};
  EXPECT_EQ(nearestTo(monitors, {2000, 10}), monitors[1]);
  // The left monitor's last row is 1023, so it is 27 pixels away, 729 squared. The first monitor
  // is 10 pixels away, 100 squared, and wins.
  EXPECT_EQ(nearestTo(monitors, {-10, 1050}), monitors[0]);  // below the left one, beside this one
  // Only one row above the second monitor, squared distance 1. The first one is also a column
  // away, which makes 2.
  EXPECT_EQ(nearestTo(monitors, {1920, -1}), monitors[1]);
  // The point is 6 pixels from 9 and 6 pixels from 21.
  EXPECT_EQ(nearestTo({{0, 0, 10, 10}, {21, 0, 31, 10}}, {15, 5}), (rect{0, 0, 10, 10}));  // a tie: the first
  EXPECT_EQ(nearestTo({}, {0, 0}), std::nullopt);
}

TEST(DialogSize, ScalesWithTheDpi) {
  EXPECT_EQ(dialogSize(96), (size{600, 840}));
  // A DPI of 0 counts as 96, the unscaled size.
  EXPECT_EQ(dialogSize(0), (size{600, 840}));
  EXPECT_EQ(dialogSize(120), (size{750, 1050}));
  EXPECT_EQ(dialogSize(144), (size{900, 1260}));
  EXPECT_EQ(dialogSize(192), (size{1200, 1680}));
  EXPECT_EQ(dialogSize(97), (size{606, 848}));  // 606.25 and 848.75 round down
}

TEST(DialogSize, EachAddedRowMakesItTallerByTheRowScaled) {
  EXPECT_EQ(dialogSize(96, 1, 69), (size{600, 909}));
  // Two rows of 69 add 138 to the height of 840. The width doesn't change with rows.
  EXPECT_EQ(dialogSize(96, 2, 69), (size{600, 978}));
  EXPECT_EQ(dialogSize(144, 1, 69), (size{900, 1363}));  // 1363.5 rounds down
  EXPECT_EQ(dialogSize(0, 0, 69), (size{600, 840}));
}

// The dialog's corner is the owner's centre less half the dialog, then moved into the work area.
// For "ownerCentre" the centre is 800,450, which gives 800 - 300 = 500 and 450 - 420 = 30. Near
// the right edge, 1800 - 300 = 1500 is pushed back to 1920 - 600 = 1320. A dialog larger than the
// work area keeps its left and top edges visible.
TEST(PlaceOver, CentresOverTheOwnerAndStaysInsideTheWorkArea) {
  const rect work{0, 0, 1920, 1040};
  const struct {
    const char* Name;
    std::optional<rect> Owner;
    rect Work;
    size Dialog;
    point Expected;
  } cases[] = {
      {"noOwnerCentresOnWorkArea", std::nullopt, work, {600, 840}, {660, 100}},
      {"ownerCentre", rect{400, 100, 1200, 800}, work, {600, 840}, {500, 30}},
      {"ownerCentredOnOriginCountsAsNone", rect{-400, -300, 400, 300}, work, {600, 840}, {660, 100}},
      {"ownerNearRightEdgePushedLeft", rect{1700, 100, 1900, 300}, work, {600, 840}, {1320, 0}},
      {"ownerNearBottomEdgePushedUp", rect{800, 900, 1000, 1000}, work, {600, 840}, {600, 200}},
      {"tallerThanWorkAreaAt192DpiLinesUpWithTop", std::nullopt, work, {1200, 1680}, {360, 0}},
      {"widerAndTallerLinesUpWithLeftAndTop",
       std::nullopt,
       rect{100, 50, 1000, 600},
       {1200, 1680},
       {100, 50}},
      {"secondMonitorWorkArea",
       rect{2200, 200, 3000, 900},
       rect{1920, 0, 3840, 1080},
       {600, 840},
       {2300, 130}},
      {"negativeCentreTruncatesTowardZero",
       rect{-1921, -1, -2, 0},
       rect{-1920, -1080, 0, 0},
       {601, 841},
       {-1261, -841}},
      {"extremeOwnerDoesNotOverflow",
       rect{2147483000, 2147483000, 2147483647, 2147483647},
       rect{0, 0, 1920, 1080},
       {600, 840},
       {1320, 240}},
  };
  for (const auto& c : cases) {
    // A null owner means that there is no owner window; the dialog is then centred on the work
    // area.
    const rect* owner = c.Owner ? &*c.Owner : nullptr;
    EXPECT_EQ(placeOver(owner, c.Work, c.Dialog.Width, c.Dialog.Height), c.Expected) << c.Name;
  }
}

}  // namespace
}  // namespace tetsumado
