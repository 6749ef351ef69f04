#pragma once
// Small text helpers shared by the readers of outside input.
#include <string>
#include <string_view>

namespace tetsumado {

// Lower-cases A to Z only; every other byte, including UTF-8 sequences, stays.
std::string asciiLower(std::string_view text);

// Drops leading and trailing Unicode white space from UTF-8 text.
std::string_view trimWhiteSpace(std::string_view text);

// True when the two keys are equal ignoring letter case, Unicode simple folding for the letters
// that can occur in our keys (ASCII, and the Kelvin sign, which folds to k).
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tetsumado
