/*
 * Checks how a row of screens becomes a train. A width-to-height ratio gives a number of cars, an
 * order of nine indexes from 0 to 8 decides which middle cars ride along, and several monitors
 * then share one train from left to right. Fixed orders keep the expected car lists exact, while
 * the drawing of an order is tested apart, both with and without a seed.
 */
#include "cars.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tetsumado {
namespace {

using ::testing::ElementsAre;

TEST(CarsPerMonitor, CountsSixteenByNineScreensAcross) {
  const struct {
    rect Monitor;
    int Cars;
  } cases[] = {
      {{0, 0, 1920, 1080}, 1}, {{0, 0, 1920, 1200}, 1},  {{0, 0, 2560, 1080}, 1},  {{0, 0, 1024, 768}, 1},
      {{0, 0, 1080, 1920}, 1}, {{0, 0, 3200, 1080}, 2},  {{0, 0, 3840, 1080}, 2},  {{0, 0, 5120, 1440}, 2},
      {{0, 0, 4800, 1080}, 3}, {{0, 0, 5760, 1080}, 3},  {{0, 0, 20000, 1080}, 3}, {{0, 0, 1920, 0}, 1},
      {{0, 100, 1920, 50}, 1}, {{-3840, 0, 0, 1080}, 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(carsPerMonitor(c.Monitor), c.Cars)
        << c.Monitor.Right - c.Monitor.Left << "x" << c.Monitor.Bottom;
}

TEST(CarsPerMonitor, RoundsHalvesUp) {
  // 8:3 is exactly 1.5 sixteen-by-nine screens.
  EXPECT_EQ(carsPerMonitor({0, 0, 2880, 1080}), 2);
  // One pixel less makes about 1.4995 screens, which must round down.
  EXPECT_EQ(carsPerMonitor({0, 0, 2879, 1080}), 1);
}

// The train page's own rule, for a page opened by hand, gives the same counts (its options test).
TEST(PanelsAcross, CountsSixteenByNineSharesUpToTheMost) {
  // The caller's limit caps the count: 7680x1080 holds four shares, but gives 3 when Most is 3.
  // Empty and inverted areas still give one panel.
  const struct {
    rect Area;
    int Most, Panels;
  } cases[] = {
      {{0, 0, 1600, 900}, 6, 1},  {{0, 0, 3200, 900}, 6, 2},  {{0, 0, 4800, 900}, 6, 3},
      {{0, 0, 2100, 900}, 6, 1},  {{0, 0, 2400, 900}, 6, 2},  {{0, 0, 2399, 900}, 6, 1},
      {{0, 0, 1920, 1080}, 6, 1}, {{0, 0, 900, 1600}, 6, 1},  {{0, 0, 16000, 900}, 6, 6},
      {{0, 0, 0, 0}, 6, 1},       {{0, 0, 7680, 1080}, 6, 4}, {{0, 0, 7680, 1080}, 3, 3},
      {{0, 0, 3840, 1080}, 1, 1}, {{10, 10, 0, 0}, 6, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(panelsAcross(c.Area, c.Most), c.Panels)
        << c.Area.width() << "x" << c.Area.height() << " up to " << c.Most;
}

TEST(WindowCars, MakesATrainOfItsOwnFromTheFrontCar) {
  const std::array<int, 9> order{8, 3, 0, 5, 1, 2, 4, 6, 7};
  EXPECT_EQ(windowCars({0, 0, 1280, 720}, mostPanelsPerWindow, order),
            (monitorCars{{0, 0, 1280, 720}, {1}, 0}));
  EXPECT_EQ(windowCars({0, 0, 3840, 1080}, mostPanelsPerWindow, order),
            (monitorCars{{0, 0, 3840, 1080}, {1, 11}, 0}));
  // The width is 7780 - 100 = 7680, so four panels. The first two indexes, 8 and 3, become cars 10
  // and 5, then stand in ascending order between 1 and 11.
  EXPECT_EQ(windowCars({100, 0, 7780, 1080}, mostPanelsPerWindow, order),
            (monitorCars{{100, 0, 7780, 1080}, {1, 5, 10, 11}, 0}));
  EXPECT_EQ(windowCars({0, 0, 3840, 1080}, 1, order), (monitorCars{{0, 0, 3840, 1080}, {1}, 0}));
  EXPECT_EQ(windowCars({}, mostPanelsPerWindow, order), (monitorCars{{}, {1}, 0}));
}

TEST(PickCars, PutsTheFrontCarLeftAndTheLastCarRight) {
  const std::array<int, 9> order{8, 3, 0, 5, 1, 2, 4, 6, 7};
  EXPECT_THAT(pickCars(0, order), ElementsAre(1));
  EXPECT_THAT(pickCars(1, order), ElementsAre(1));
  EXPECT_THAT(pickCars(2, order), ElementsAre(1, 11));
  EXPECT_THAT(pickCars(3, order), ElementsAre(1, 10, 11));
  EXPECT_THAT(pickCars(5, order), ElementsAre(1, 2, 5, 10, 11));
  EXPECT_THAT(pickCars(11, order), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11));
  // Past the eleven cars the numbering starts again at 1.
  EXPECT_THAT(pickCars(14, order), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3));
}

TEST(RandomCarOrder, IsAPermutationThatChangesFromCallToCall) {
  std::set<std::array<int, 9>> seen;
  for (int i = 0; i < 20; ++i) {
    std::array<int, 9> order = randomCarOrder();
    // Stored before sorting, since sorted copies would all be equal.
    seen.insert(order);
    std::sort(order.begin(), order.end());
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8));
  }
  // 20 draws out of 362880 orders: all equal only if the source is not random at all.
  EXPECT_GT(seen.size(), 1u);
}

// Processes that share a seed must draw one order, on any build.
TEST(SeededCarOrder, IsAPermutationDrawnFromTheSeedAlone) {
  for (const std::uint64_t seed : {0ull, 1ull, 29'000'000ull, 0xFFFF'FFFF'FFFF'FFFFull}) {
    std::array<int, 9> order = seededCarOrder(seed);
    EXPECT_EQ(seededCarOrder(seed), order) << seed;
    std::sort(order.begin(), order.end());
    EXPECT_THAT(order, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8)) << seed;
  }
  // Pins one drawn value: a changed generator could still agree with itself.
  EXPECT_EQ(seededCarOrder(29'000'000)[0], 3);
  EXPECT_NE(seededCarOrder(1), seededCarOrder(2));
}

// The widths earn 1, 2 and 1 cars, four in all. Indexes 3 and 0 supply middle cars 5 and 2, sorted
// to 2, 5. Seat counts the cars on the monitors before, hence 0, 1 and 3.
TEST(ShareCars, GivesEachMonitorItsCarsAndSeat) {
  const auto shares = shareCars({{0, 0, 1920, 1080}, {1920, 0, 5760, 1080}, {5760, 0, 7680, 1080}},
                                {3, 0, 1, 2, 4, 5, 6, 7, 8});
  ASSERT_EQ(shares.size(), 3u);
  EXPECT_THAT(shares[0].Cars, ElementsAre(1));
  EXPECT_EQ(shares[0].Seat, 0u);
  EXPECT_THAT(shares[1].Cars, ElementsAre(2, 5));
  EXPECT_EQ(shares[1].Seat, 1u);
  EXPECT_THAT(shares[2].Cars, ElementsAre(11));
  EXPECT_EQ(shares[2].Seat, 3u);
}

}  // namespace
}  // namespace tetsumado
