#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace tetsumado {
namespace {

constexpr double infinity = HUGE_VAL;

// Each text with what a browser's Number(text) gives (nothing where it gives NaN).
TEST(ReadNumberText, ReadsAsABrowserConvertsText) {
  const struct {
    std::string Text;
    std::optional<double> Expected;
  } cases[] = {
      {"35", 35},
      {"+35", 35},
      {"040", 40},
      {"12.5", 12.5},
      {".5", 0.5},
      {"5.", 5},
      {"-.5e1", -5},
      {"1.e5", 100000},
      {"1e2", 100},
      {"1E1", 10},
      {"25e-1", 2.5},
      {"1e-5", 0.00001},
      // blanks around the number: ASCII, no-break and ideographic spaces, line separators, the mark
      {" 40 ", 40},
      {"\t40\n", 40},
      {"\xC2\xA0"
       "35\xE3\x80\x80",
       35},
      {"\xEF\xBB\xBF"
       "35\xE2\x80\xA8",
       35},
      {"\xE1\x9A\x80 7 \xE2\x81\x9F", 7},
      // beyond what a double holds
      {"1e400", infinity},
      {"-1e400", -infinity},
      {"10e308", infinity},
      {"1e1000000000000", infinity},
      {"1e-400", 0},
      {"0e99999", 0},
      {"0.01e310", 1e308},
      {"00001e308", 1e308},
      {"99999999999999999999999999", 1e26},
      {"Infinity", infinity},
      {"+Infinity", infinity},
      {"-Infinity", -infinity},
      // other bases, unsigned
      {"0x1E", 30},
      {"0X1e", 30},
      {" 0x1E ", 30},
      {"0xFFFFFFFF", 4294967295.0},
      {"0o17", 15},
      {"0O17", 15},
      {"0b11", 3},
      {"0B11", 3},
      // not wholly one number
      {"", std::nullopt},
      {" ", std::nullopt},
      {".", std::nullopt},
      {"35abc", std::nullopt},
      {"1 2", std::nullopt},
      {"- 5", std::nullopt},
      {"++5", std::nullopt},
      {"1e", std::nullopt},
      {"1e+", std::nullopt},
      {"1_000", std::nullopt},
      {"infinity", std::nullopt},
      {"Infinityx", std::nullopt},
      {"NaN", std::nullopt},
      {"-0x1E", std::nullopt},
      {"0x", std::nullopt},
      {"0x1.8", std::nullopt},
      {"0b12", std::nullopt},
      {"35\xE2\x80\x8B", std::nullopt},  // a zero-width space is no blank
      {"\xC2\x85"
       "5",
       std::nullopt},                      // nor is the next-line character
      {"\xD9\xA3\xD9\xA5", std::nullopt},  // Arabic-Indic digits are not digits
      {std::string("3\0", 2), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readNumberText(c.Text), c.Expected) << "[" << c.Text << "]";
}

TEST(ReadNumberText, KeepsTheSignOfZero) {
  const std::optional<double> negative = readNumberText("-0");
  ASSERT_TRUE(negative);
  EXPECT_EQ(*negative, 0);
  EXPECT_TRUE(std::signbit(*negative));
  EXPECT_FALSE(std::signbit(*readNumberText("+0")));
}

// Long digit runs in another base need only come out large, never unreadable or infinite.
TEST(ReadNumberText, ALongHexadecimalNumberComesOutLarge) {
  const std::optional<double> value = readNumberText("0xFFFFFFFFFFFFFFFFFFFF");
  ASSERT_TRUE(value);
  EXPECT_NEAR(*value, 1.2089258196146292e24, 1e10);
}

}  // namespace
}  // namespace tetsumado
