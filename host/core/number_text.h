#pragma once
// A text read as a number the way a browser converts text to a number, so that the host makes of a
// query value or a flag what the pages make of it.
#include <optional>
#include <string_view>

namespace tetsumado {

// The whole text as a number: blanks around it allowed (white space, line ends, the Unicode space
// separators, the byte-order mark), an optional sign, then decimal digits with at most one point
// and an optional exponent, or Infinity; or, unsigned, 0x, 0o or 0b digits. Too large is infinity,
// too small zero. Nothing when the text is not wholly one number (35abc, the empty text, 1e).
std::optional<double> readNumberText(std::string_view text);

}  // namespace tetsumado
