#include "geometry.h"

#include <algorithm>

namespace tetsumado {

std::vector<rect> orderMonitors(std::vector<rect> monitors) {
  if (monitors.empty()) return {fallbackMonitor};
  std::stable_sort(monitors.begin(), monitors.end(), [](const rect& a, const rect& b) {
    if (a.Left != b.Left) return a.Left < b.Left;
    return a.Top < b.Top;
  });
  return monitors;
}

std::optional<rect> intersection(const rect& a, const rect& b) {
  const rect common{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                    std::min(a.Bottom, b.Bottom)};
  if (common.width() <= 0 || common.height() <= 0) return std::nullopt;
  return common;
}

bool contains(const rect& outer, const rect& inner) {
  return outer.Left <= inner.Left && outer.Top <= inner.Top && outer.Right >= inner.Right &&
         outer.Bottom >= inner.Bottom;
}

std::vector<rect> withoutContainers(const std::vector<rect>& list) {
  std::vector<rect> kept;
  for (const rect& candidate : list) {
    const bool containsOther = std::any_of(list.begin(), list.end(), [&](const rect& other) {
      return other != candidate && contains(candidate, other);
    });
    const bool repeat = std::find(kept.begin(), kept.end(), candidate) != kept.end();
    if (!containsOther && !repeat) kept.push_back(candidate);
  }
  return kept;
}

namespace {

// How far a coordinate lies outside [low, high): to the first or the last pixel inside. Held at
// 2^31 - 1, so that the sum of two squares cannot overflow; no two screens lie that far apart.
std::int64_t outside(std::int32_t value, std::int32_t low, std::int32_t high) {
  std::int64_t distance = 0;
  if (value < low) distance = std::int64_t{low} - value;
  if (value >= high) distance = std::int64_t{value} - high + 1;
  return std::min<std::int64_t>(distance, INT32_MAX);
}

}  // namespace

std::int64_t squaredDistance(const rect& r, const point& pixel) {
  const std::int64_t across = outside(pixel.X, r.Left, r.Right);
  const std::int64_t down = outside(pixel.Y, r.Top, r.Bottom);
  return across * across + down * down;
}

std::optional<rect> nearestTo(const std::vector<rect>& list, const point& pixel) {
  const auto nearest = std::min_element(list.begin(), list.end(), [&](const rect& a, const rect& b) {
    return squaredDistance(a, pixel) < squaredDistance(b, pixel);
  });
  if (nearest == list.end()) return std::nullopt;
  return *nearest;
}

int panelsAcross(const rect& area, int most) {
  const std::int64_t width = area.width(), height = area.height();
  if (width <= 0 || height <= 0) return 1;
  // 9 * width / (16 * height) screens plus one half, rounded down, in whole numbers: an exact
  // half rounds up on every build.
  const std::int64_t shares = (18 * width + 16 * height) / (32 * height);
  return int(std::clamp<std::int64_t>(shares, 1, std::max(most, 1)));
}

int carsPerMonitor(const rect& monitor) {
  return panelsAcross(monitor, mostPanelsPerMonitor);
}

size dialogSize(std::uint32_t dpi, std::uint32_t addedRows, std::uint32_t rowHeight) {
  if (dpi == 0) dpi = 96;
  // 64-bit so that no DPI a system can report overflows the product.
  const std::uint64_t height = 840 + std::uint64_t{addedRows} * rowHeight;
  return {std::uint32_t(std::uint64_t{dpi} * 600 / 96), std::uint32_t(std::uint64_t{dpi} * height / 96)};
}

namespace {

// Halving a signed 32-bit sum, truncated toward zero; the sum itself is taken in 64 bits.
std::int32_t middle(std::int32_t a, std::int32_t b) {
  return std::int32_t((std::int64_t{a} + b) / 2);
}

std::int64_t clampInside(std::int64_t position, std::int64_t extent, std::int32_t low, std::int32_t high) {
  return std::max(std::min(position, std::int64_t{high} - extent), std::int64_t{low});
}

}  // namespace

point placeOver(const rect* owner, const rect& workArea, std::uint32_t width, std::uint32_t height) {
  point centre;
  if (owner != nullptr) centre = {middle(owner->Left, owner->Right), middle(owner->Top, owner->Bottom)};
  if (centre == point{0, 0})
    centre = {middle(workArea.Left, workArea.Right), middle(workArea.Top, workArea.Bottom)};
  const std::int64_t x = std::int64_t{centre.X} - std::int64_t{width} / 2;
  const std::int64_t y = std::int64_t{centre.Y} - std::int64_t{height} / 2;
  return {std::int32_t(clampInside(x, width, workArea.Left, workArea.Right)),
          std::int32_t(clampInside(y, height, workArea.Top, workArea.Bottom))};
}

}  // namespace tetsumado
