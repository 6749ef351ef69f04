#pragma once
// Which car of the train each panel shows, across every monitor at once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry.h"

namespace tetsumado {

// The train's length; the train page says the same, and a test holds the two equal.
inline constexpr int CARS = 11;

// A random order of the numbers 0 to 8, fresh on every call.
std::array<int, 9> randomCarOrder();

// An order of the numbers 0 to 8 drawn from seed alone: every process given the same seed draws
// the same order, whatever its standard library.
std::array<int, 9> seededCarOrder(std::uint64_t seed);

// Car 1 first, car 11 last, distinct middle cars (taken from order, ascending) between; past 11
// slots the list starts again at car 1. order must hold each of 0 to 8 once.
std::vector<int> pickCars(std::size_t total, const std::array<int, 9>& order);

// One monitor's share of the panels.
struct monitorCars {
  rect Monitor;
  std::vector<int> Cars;  // left to right
  std::size_t Seat = 0;   // slots held by the monitors before this one

  bool operator==(const monitorCars&) const = default;
};

// monitors in their final order (see orderMonitors).
std::vector<monitorCars> shareCars(const std::vector<rect>& monitors, const std::array<int, 9>& order);

// The cars of a window that is no monitor of the show (a preview, a window at a desk, a daemon's
// window over part of the screen): a train of its own, from the front car, as many panels as fit
// across the window (see panelsAcross), up to most.
monitorCars windowCars(const rect& window, int most, const std::array<int, 9>& order);

// The share of a window that covers exactly one of the monitors (reported in any order), as the
// full-screen show would give it; nothing for a window that is not one monitor.
std::optional<monitorCars> shareOfWindow(const rect& window, const std::vector<rect>& monitors,
                                         const std::array<int, 9>& order);

}  // namespace tetsumado
