#include "sight.h"

#include <gtest/gtest.h>

namespace tetsumado {
namespace {

TEST(Sight, ReadsTheSessionDisplayStatusAndCountsDimmedAsLit) {
  EXPECT_EQ(displayPowerFrom(0), displayPower::off);
  EXPECT_EQ(displayPowerFrom(1), displayPower::on);
  EXPECT_EQ(displayPowerFrom(2), displayPower::dimmed);
  EXPECT_FALSE(displaysLit(displayPower::off));
  EXPECT_TRUE(displaysLit(displayPower::on));
  EXPECT_TRUE(displaysLit(displayPower::dimmed));
  for (const std::uint32_t unknown : {3u, 4u, 0xFFFFFFFFu})
    EXPECT_FALSE(displayPowerFrom(unknown)) << unknown;
}

TEST(Sight, MonitorsRestOnlyWhenDpmsIsThereOnAndPoweredDown) {
  struct row {
    dpmsReading Reading;
    bool Lit;
  };
  const row rows[] = {
      {{false, false, 0}, true},  // no extension (every level reads 0)
      {{false, true, 3}, true},   // no extension: whatever else was read means nothing
      {{true, false, 3}, true},   // DPMS switched off: the monitor never powers down
      {{true, true, 0}, true},    // on
      {{true, true, 1}, false},   // standby
      {{true, true, 2}, false},   // suspend
      {{true, true, 3}, false},   // off
  };
  for (const row& r : rows) {
    EXPECT_EQ(monitorsLit(r.Reading), r.Lit) << "capable " << r.Reading.Capable << " enabled "
                                             << r.Reading.Enabled << " level " << r.Reading.Level;
  }
}

TEST(Sight, APageIsSeenOnlyOnALitDisplayInAShownUncoveredWindow) {
  struct row {
    sightFacts Facts;
    bool Seen;
  };
  const row rows[] = {
      {{true, true, false}, true}, {{false, true, false}, false}, {{true, false, false}, false},
      {{true, true, true}, false}, {{false, false, true}, false},
      // a window the compositor no longer draws (a desktop blanked by the compositor itself)
      {{true, true, false, false}, false}, {{true, true, false, true}, true},
  };
  for (const row& r : rows) {
    EXPECT_EQ(pageSeen(r.Facts), r.Seen) << "lit " << r.Facts.DisplaysLit << " shown " << r.Facts.WindowShown
                                         << " covered " << r.Facts.FullyCovered << " composited " << r.Facts.Composited;
  }
}

}  // namespace
}  // namespace tetsumado
