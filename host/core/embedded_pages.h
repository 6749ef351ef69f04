#pragma once
// The two pages as the program carries them, byte for byte as the page builder made them, and
// the file names they are written and served under. Link the `tetsumado_pages` library to get
// the bytes; the names need nothing.
#include <string_view>

namespace tetsumado {

inline constexpr std::string_view trainPageName = "tetsumado.html";
inline constexpr std::string_view settingsPageName = "settings.html";

std::string_view trainPageBytes();
std::string_view settingsPageBytes();

}  // namespace tetsumado
