#include "text_conversion.h"

#include <gtest/gtest.h>

namespace tetsumado::win32 {
namespace {

using namespace std::string_literals;

// A user name with letters beyond ASCII and a character outside the basic plane (a surrogate
// pair in UTF-16), and text with a NUL inside it.
const struct {
  const char* Name;
  std::wstring Wide;
  std::string Utf8;
} sameText[] = {
    {"empty", L"", ""},
    {"ascii", L"file:///C:/Users/Jo%20Ann/settings.html", "file:///C:/Users/Jo%20Ann/settings.html"},
    {"beyondAscii", L"J\u00fcrgen \u5c71\u7530 \U0001F683",
     "J\xC3\xBCrgen \xE5\xB1\xB1\xE7\x94\xB0 \xF0\x9F\x9A\x83"},
    {"nulInside", L"a\0b"s, "a\0b"s},
};

TEST(TextConversion, ValidTextGoesBothWays) {
  for (const auto& c : sameText) {
    EXPECT_EQ(utf8From(c.Wide), c.Utf8) << c.Name;
    EXPECT_EQ(wideFrom(c.Utf8), c.Wide) << c.Name;
  }
}

TEST(TextConversion, LoneSurrogatesHaveNoUtf8) {
  const std::wstring cases[] = {
      {wchar_t(0xD800)},                         // a high surrogate alone
      {L'a', wchar_t(0xDC00), L'b'},             // a low surrogate alone
      {L'x', wchar_t(0xD83D)},                   // a pair cut short at the end
      {wchar_t(0xDE83), wchar_t(0xD83D)},        // a pair the wrong way round
      {wchar_t(0xD83D), L' ', wchar_t(0xDE83)},  // a pair split apart
  };
  for (const std::wstring& text : cases) EXPECT_EQ(utf8From(text), std::nullopt) << text.size();
}

TEST(TextConversion, InvalidUtf8HasNoWideForm) {
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"notUtf8AtAll", "\xFF"},
      {"loneContinuation", "a\x80"},
      {"leadWithoutContinuation", "\xC3("},
      {"cutShort", "\xE6\x9A"},
      {"overlongSlash", "\xC0\xAF"},
      {"encodedSurrogate", "\xED\xA0\x80"},
      {"beyondUnicode", "\xF4\x90\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(wideFrom(c.Bytes), std::nullopt) << c.Name;
}

}  // namespace
}  // namespace tetsumado::win32
