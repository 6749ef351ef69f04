#include "platform.h"

#include "cars.h"
#include "data_folder.h"

namespace tetsumado {

std::filesystem::path platform::writeAsset(std::string_view name, std::string_view bytes) {
  return tetsumado::writeAsset(name, bytes);
}

settings platform::loadSettings() {
  return tetsumado::loadSettings();
}

void platform::saveSettings(const settings& value) {
  tetsumado::saveSettings(value);
}

std::array<int, 9> platform::carOrder() {
  return randomCarOrder();
}

}  // namespace tetsumado
