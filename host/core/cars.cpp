/*
 * Deals the train's cars out over the panels. An order of 0 to 8 picks the middle cars, pickCars
 * builds one list for the total panel count, and shareCars cuts that list into consecutive runs,
 * one per monitor. windowCars builds a separate list for a lone window, while shareOfWindow looks
 * a window up in the shared deal, so separate callers agree only when given the same monitors and
 * order.
 */
#include "cars.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace tetsumado {

std::array<int, 9> randomCarOrder() {
  std::array<int, 9> order;
  std::iota(order.begin(), order.end(), 0);
  std::random_device device;
  std::mt19937 generator(device());
  std::shuffle(order.begin(), order.end(), generator);
  return order;
}

std::array<int, 9> seededCarOrder(std::uint64_t seed) {
  std::array<int, 9> order{};
  std::iota(order.begin(), order.end(), 0);
  std::mt19937_64 generator(seed);
  // A fixed shuffle, not std::shuffle, whose draws differ from one library to the next.
  for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[generator() % (i + 1)]);
  return order;
}

// For total 5 and an order starting 4, 0, 7, the middle cars are 6, 2, 9 and the result is 1, 2,
// 6, 9, 11.
std::vector<int> pickCars(std::size_t total, const std::array<int, 9>& order) {
  if (total <= 1) return {1};
  // total is at least 2 here, so the subtraction cannot wrap; capped at 9 because order holds no
  // more.
  const std::size_t middle = std::min<std::size_t>(total - 2, order.size());
  std::vector<int> cars{1};
  for (std::size_t i = 0; i < middle; ++i) cars.push_back(order[i] + 2);
  std::sort(cars.begin() + 1, cars.end());
  cars.push_back(CARS);
  while (cars.size() < total) cars.push_back(cars[cars.size() % CARS]);
  return cars;
}

std::vector<monitorCars> shareCars(const std::vector<rect>& monitors, const std::array<int, 9>& order) {
  std::size_t total = 0;
  for (const rect& monitor : monitors) total += std::size_t(carsPerMonitor(monitor));
  const std::vector<int> cars = pickCars(total, order);
  std::vector<monitorCars> shares;
  std::size_t seat = 0;
  for (const rect& monitor : monitors) {
    const std::size_t count = std::size_t(carsPerMonitor(monitor));
    monitorCars share{monitor, {}, seat};
    // pickCars gives at least one car even for no slots; never read past its end.
    for (std::size_t i = seat; i < seat + count && i < cars.size(); ++i) share.Cars.push_back(cars[i]);
    shares.push_back(share);
    seat += count;
  }
  return shares;
}

monitorCars windowCars(const rect& window, int most, const std::array<int, 9>& order) {
  return {window, pickCars(std::size_t(panelsAcross(window, most)), order), 0};
}

std::optional<monitorCars> shareOfWindow(const rect& window, const std::vector<rect>& monitors,
                                         const std::array<int, 9>& order) {
  for (const monitorCars& share : shareCars(orderMonitors(monitors), order)) {
    if (share.Monitor == window) return share;
  }
  return std::nullopt;
}

}  // namespace tetsumado
