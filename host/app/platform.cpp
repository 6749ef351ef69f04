#include "platform.h"

#include "cars.h"
#include "data_folder.h"
#include "event_log.h"
#include "page_store.h"

namespace tetsumado {

pageStore& processPages() {
  static pageStore shared(dataDir(), makePrivateTemporaryFolder);
  return shared;
}

std::filesystem::path platform::writeAsset(std::string_view name, std::string_view bytes) {
  pageStore& pages = processPages();
  const pagePlace before = pages.place();
  std::filesystem::path file = pages.put(name, bytes);
  if (pages.place() != before)
    logEvent("pages moved to " + std::string(describePlace(pages.place())) + " " + pathText(pages.folder()) +
             " (" + pages.problem() + ")");
  return file;
}

settings platform::loadSettings() {
  return tetsumado::loadSettings();
}

saveOutcome platform::saveSettings(const settings& value) {
  std::string reason = saveSettingsGivingReason(value);
  if (reason.empty()) return {};
  return {false, pathText(dataDir()), std::move(reason)};
}

std::array<int, 9> platform::carOrder() {
  return randomCarOrder();
}

}  // namespace tetsumado
