#pragma once
// The half of a storage (storage.h) that every system shares: the pages, moving on to a fallback
// folder or to memory when the data folder refuses them, and settings.json.
#include <optional>

#include "page_store.h"
#include "storage.h"

namespace tetsumado {

class folderStorage : public storage {
 public:
  std::filesystem::path dataFolder() override;
  std::filesystem::path writeAsset(std::string_view name, std::string_view bytes) override;
  std::filesystem::path pagesFallback() override;
  void removePagesFallback() override;
  settings loadSettings() override;
  saveOutcome saveSettings(const settings& value) override;

 private:
  // Made with the first page: the data folder is named (and made) no sooner.
  pageStore& pages();

  std::optional<pageStore> pages_;
};

}  // namespace tetsumado
