#pragma once
// When the input watcher ends the show: the pointer has gone more than 12 pixels from where it
// was after the grace, or other input (a key, a button, the wheel) came in a poll in which the
// pointer stayed put.
#include <cstdint>

#include "geometry.h"

namespace tetsumado {

inline constexpr std::uint32_t inputGraceMs = 1500;  // input while the windows settle is not seen
inline constexpr std::uint32_t inputPollMs = 50;
inline constexpr std::uint32_t parentPollMs = 500;

// dx² + dy² > 12², for any two points of the 32-bit plane.
bool movedTooFar(point from, point to);

struct inputSample {
  point Pointer;
  std::uint64_t Tick = 0;  // last-input tick: changes with every input
};

class inputWatch {
 public:
  explicit inputWatch(inputSample start) : Start(start.Pointer), Previous(start) {}

  // Takes one poll's reading; true when it ends the show.
  bool ends(inputSample now);

 private:
  point Start;
  inputSample Previous;
};

}  // namespace tetsumado
