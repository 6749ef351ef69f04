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
  // A save that turns the idle start on also starts the session's idle watch (one per session: a
  // watch already running stays and follows the file itself).
  saveOutcome saveSettings(const settings& value) override;
};

// Removes the pages' fallback folder, if one was made; safe inside a signal handler.
void removeFallbackPages();

}  // namespace tetsumado::gtk
