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

// Pointer positions that windows report, made into one path from 0, 0 that the watcher can
// measure. Where a window first sees the pointer (it came in from elsewhere, or the window lost
// sight of it) is a start, not a move: the path goes on from where it was, so the first sighting,
// a jump between windows, or a pointer the system puts back somewhere after the screens were off
// moves nothing.
class pointerTrail {
 public:
  // A position seen in window (any number naming the window).
  void seen(std::uint64_t window, point at);
  // The windows no longer see the pointer.
  void lost() { Window = 0; }
  // Where the path is: every move seen so far, added up.
  point where() const { return Where; }

 private:
  std::uint64_t Window = 0;  // the window that saw the last position; 0: none
  point Last{};
  point Where{};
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
