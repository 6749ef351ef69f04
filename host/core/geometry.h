#pragma once
// Screen geometry the modes decide on: monitor order, panels per monitor, the dialog's size and
// where it goes.
#include <cstdint>
#include <optional>
#include <vector>

namespace tetsumado {

struct point {
  std::int32_t X = 0;
  std::int32_t Y = 0;

  bool operator==(const point&) const = default;
};

// Left and Top inclusive, Right and Bottom exclusive, virtual-screen pixels.
struct rect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;

  std::int64_t width() const { return std::int64_t{Right} - Left; }
  std::int64_t height() const { return std::int64_t{Bottom} - Top; }
  bool operator==(const rect&) const = default;
};

// The screen assumed when the system names none: 1920 x 1080 at 0, 0.
inline constexpr rect fallbackMonitor{0, 0, 1920, 1080};

// Left to right, and top first for equal Left; the fallback monitor alone when empty.
std::vector<rect> orderMonitors(std::vector<rect> monitors);

// The area both rectangles cover; nothing when they do not overlap (touching edges included).
std::optional<rect> intersection(const rect& a, const rect& b);

// Whether outer covers every pixel of inner (equal rectangles included).
bool contains(const rect& outer, const rect& inner);

// The list in its order with repeats and every rectangle that wholly contains another one left
// out: a split output's automatic monitor gives way to the monitors the user made from it.
std::vector<rect> withoutContainers(const std::vector<rect>& list);

// The squared distance from a pixel to the nearest pixel inside the rectangle; 0 inside.
std::int64_t squaredDistance(const rect& r, const point& pixel);

// The first of the rectangles nearest to the pixel; nothing for an empty list.
std::optional<rect> nearestTo(const std::vector<rect>& list, const point& pixel);

// Panels side by side: one per 16:9 screen that fits across the area, halves up, 1 to most.
int panelsAcross(const rect& area, int most);

// A monitor of the show holds up to 3 panels; any other window the train page is opened in, up to 6.
inline constexpr int mostPanelsPerMonitor = 3;
inline constexpr int mostPanelsPerWindow = 6;

// 1 to 3 panels side by side, by how many 16:9 screens fit across the monitor.
int carsPerMonitor(const rect& monitor);

struct size {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;

  bool operator==(const size&) const = default;
};

// The settings dialog's outer size: 600 x 840 at 96 DPI with the rows every dialog shows, each added
// row rowHeight taller, scaled down-rounding; 0 DPI counts as 96.
size dialogSize(std::uint32_t dpi, std::uint32_t addedRows = 0, std::uint32_t rowHeight = 0);

// Top-left of a width x height dialog: centred over the owner's rectangle (none, or one centred on
// 0, 0, means the work area's centre), then pushed inside the work area, left and top edges last.
point placeOver(const rect* owner, const rect& workArea, std::uint32_t width, std::uint32_t height);

}  // namespace tetsumado
