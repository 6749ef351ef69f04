#include "input_watch.h"

#include <algorithm>
#include <cstdint>

namespace tetsumado {

bool movedTooFar(point from, point to) {
  // The differences need 33 bits and their squares up to 64, so a jump across a wide desktop
  // must not be squared in 32-bit arithmetic; any axis beyond 12 already decides.
  const std::int64_t dx = std::int64_t{to.X} - from.X;
  const std::int64_t dy = std::int64_t{to.Y} - from.Y;
  if (dx > 12 || dx < -12 || dy > 12 || dy < -12) return true;
  return dx * dx + dy * dy > 144;
}

void pointerTrail::seen(std::uint64_t window, point at) {
  if (window == Window && window != 0) {
    // Saturating: a path that runs off the plane has long since ended the show.
    const auto step = [](std::int32_t where, std::int32_t from, std::int32_t to) {
      const std::int64_t moved = std::int64_t{where} + to - from;
      return std::int32_t(std::clamp<std::int64_t>(moved, INT32_MIN, INT32_MAX));
    };
    Where = {step(Where.X, Last.X, at.X), step(Where.Y, Last.Y, at.Y)};
  }
  Window = window;
  Last = at;
}

bool inputWatch::ends(inputSample now) {
  if (movedTooFar(Start, now.Pointer)) return true;
  if (now.Tick != Previous.Tick && now.Pointer == Previous.Pointer) return true;
  Previous = now;
  return false;
}

}  // namespace tetsumado
