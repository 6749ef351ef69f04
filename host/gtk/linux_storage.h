#pragma once
// The Linux side of the storage seam (storage.h).
#include "folder_storage.h"

namespace tetsumado::gtk {

class linuxStorage : public folderStorage {
 public:
  std::filesystem::path writeAsset(std::string_view name, std::string_view bytes) override;
  void removePagesFallback() override;
  bool appendWhole(const std::filesystem::path& file, std::string_view bytes) override;
  std::uint64_t processId() override;
};

// Removes the pages' fallback folder, if one was made; safe inside a signal handler.
void removeFallbackPages();

}  // namespace tetsumado::gtk
