// settings.json is a file anyone can edit: decoding must never crash and always give a clean record.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto value = tetsumado::decodeSettings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (value.Dim < 0 || value.Dim > 80 || (value.Clock != "12" && value.Clock != "24")) std::abort();
  // What we write must read back as the same record.
  if (!(tetsumado::decodeSettings(tetsumado::settingsFileBytes(value)) == value)) std::abort();
  return 0;
}
