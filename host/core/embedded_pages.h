#pragma once
// The two pages as the program carries them, byte for byte as the page builder made them.
// Link the `tetsumado_pages` library to get them.
#include <string_view>

namespace tetsumado {

std::string_view trainPageBytes();     // tetsumado.html
std::string_view settingsPageBytes();  // settings.html

}  // namespace tetsumado
