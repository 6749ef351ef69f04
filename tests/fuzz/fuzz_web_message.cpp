// Web messages come from a page: whatever text arrives, decoding ends, and a save is always clean.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "web_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message =
      tetsumado::decodeWebMessage(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!message) return 0;
  if (const auto toSave = tetsumado::settingsToSave(*message)) {
    if (message->Action != "save") std::abort();
    if (toSave->Dim < 0 || toSave->Dim > 80 || (toSave->Clock != "12" && toSave->Clock != "24")) std::abort();
  }
  return 0;
}
