#include "input_watch.h"

namespace tetsumado {

bool movedTooFar(point from, point to) {
  // The differences need 33 bits and their squares up to 64, so a jump across a wide desktop
  // must not be squared in 32-bit arithmetic; any axis beyond 12 already decides.
  const std::int64_t dx = std::int64_t{to.X} - from.X;
  const std::int64_t dy = std::int64_t{to.Y} - from.Y;
  if (dx > 12 || dx < -12 || dy > 12 || dy < -12) return true;
  return dx * dx + dy * dy > 144;
}

bool inputWatch::ends(inputSample now) {
  if (movedTooFar(Start, now.Pointer)) return true;
  if (now.Tick != Previous.Tick && now.Pointer == Previous.Pointer) return true;
  Previous = now;
  return false;
}

}  // namespace tetsumado
