/*
 * Each conversion calls Windows twice: once without a buffer for the size, then into a string of
 * exactly that size. The strict flags make invalid text fail, which comes back as nullopt.
 */
#include "text_conversion.h"

#include <windows.h>

#include <climits>

namespace tetsumado::win32 {

std::optional<std::string> utf8From(std::wstring_view text) {
  // Windows treats a length of 0 as an error, so empty text is answered first.
  if (text.empty()) return std::string();
  if (text.size() > std::size_t(INT_MAX)) return std::nullopt;
  const int length = int(text.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  // The length was passed explicitly, so size counts no terminator: L"é" gives 2 bytes.
  std::string out(std::size_t(size), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), size, nullptr,
                          nullptr) != size)
    return std::nullopt;
  return out;
}

std::optional<std::wstring> wideFrom(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > std::size_t(INT_MAX)) return std::nullopt;
  const int length = int(text.size());
  const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(std::size_t(size), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(), size) != size)
    return std::nullopt;
  return out;
}

}  // namespace tetsumado::win32
