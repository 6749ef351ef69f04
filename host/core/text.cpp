/*
 * Lower-cases, trims and compares UTF-8 text without using the locale, so the result is the same
 * on every machine. Trimming and comparing step through the text with decodeAt, which takes a
 * malformed sequence as a single bad byte, so the loops move on through damaged input too.
 */
#include "text.h"

#include <cstdint>

namespace tetsumado {

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

// Four bytes carry at most 21 bits, so no decoded value can equal this.
constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[at]; size is how many bytes it took (1 for a bad byte).
char32_t decodeAt(std::string_view text, std::size_t at, std::size_t& size) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  size = 1;
  if (lead < 0x80) return lead;
  std::size_t length = 0;
  char32_t cp = 0;
  // The lead byte's top bits give the length, its low bits start the code point, and each further
  // byte adds six bits: E3 80 80 starts with 3 and ends as 0x3000.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    // A continuation byte with no lead before it, or a byte from 0xF8 up, cannot start a sequence.
    return invalidCodePoint;
  }
  if (at + length > text.size()) return invalidCodePoint;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return invalidCodePoint;
    cp = (cp << 6) | (byte(at + i) & 0x3F);
  }
  // Set only once the whole sequence has been checked, so every return for a bad one leaves size
  // at 1.
  size = length;
  return cp;
}

bool isWhiteSpace(char32_t cp) {
  switch (cp) {
    // clang-format off
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      // clang-format on
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Length in bytes of the UTF-8 sequence that ends at text[end - 1], or 1 if there is none.
std::size_t lastSequenceLength(std::string_view text, std::size_t end) {
  // end must be above 0. At most three continuation bytes are stepped over, so the result is 1 to
  // 4.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return end - start;
}

char32_t foldCase(char32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp - 'A' + 'a';
  if (cp == 0x212A) return 'k';  // Kelvin sign
  if (cp == 0x017F) return 's';  // long s
  return cp;
}

}  // namespace

std::string_view trimWhiteSpace(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t size = 0;
    if (!isWhiteSpace(decodeAt(text, begin, size))) break;
    begin += size;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = lastSequenceLength(text, end);
    std::size_t size = 0;
    const char32_t cp = decodeAt(text, end - length, size);
    // The sizes differ when stray continuation bytes follow a character. For 20 80 the step back
    // is 2 but the blank decodes as 1, so trimming stops instead of cutting the bad byte with it.
    if (size != length || !isWhiteSpace(cp)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t sa = 0, sb = 0;
    const char32_t ca = decodeAt(a, i, sa), cb = decodeAt(b, j, sb);
    if (ca == invalidCodePoint || cb == invalidCodePoint) {
      // A bad byte has no code point to fold, so the raw bytes are compared.
      if (a[i] != b[j]) return false;
    } else if (foldCase(ca) != foldCase(cb)) {
      return false;
    }
    // Each side advances by its own size, since letters that fold alike can differ in length: the
    // Kelvin sign takes three bytes, k takes one.
    i += sa;
    j += sb;
  }
  // Both texts must be used up, or a mere prefix would count as equal.
  return i == a.size() && j == b.size();
}

}  // namespace tetsumado
