/*
 * Decides from facts handed in by the host whether a page can be seen, without asking the system
 * itself.
 */
#include "sight.h"

namespace tetsumado {

std::optional<displayPower> displayPowerFrom(std::uint32_t value) {
  switch (value) {
    case 0:
      return displayPower::off;
    case 1:
      return displayPower::on;
    case 2:
      return displayPower::dimmed;
    default:
      return std::nullopt;
  }
}

bool displaysLit(displayPower power) {
  return power != displayPower::off;
}

bool monitorsLit(const dpmsReading& reading) {
  constexpr std::uint16_t dpmsOn = 0;
  // Level counts only while DPMS is present and switched on: level 3 with Enabled false still
  // gives lit.
  return !reading.Capable || !reading.Enabled || reading.Level == dpmsOn;
}

bool pageSeen(const sightFacts& facts) {
  // One fact against it is enough to make the page unseen.
  return facts.DisplaysLit && facts.WindowShown && !facts.FullyCovered && facts.Composited;
}

}  // namespace tetsumado
