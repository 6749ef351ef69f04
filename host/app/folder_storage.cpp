/*
 * Keeps the pages in one store made on first use, and passes settings to the data folder's
 * functions, turning their failure reason into a saveOutcome.
 */
#include "folder_storage.h"

#include "data_folder.h"

namespace tetsumado {

pageStore& folderStorage::pages() {
  if (!pages_) pages_.emplace(dataDir(), makePrivateTemporaryFolder);
  return *pages_;
}

std::filesystem::path folderStorage::dataFolder() {
  return dataDir();
}

std::filesystem::path folderStorage::writeAsset(std::string_view name, std::string_view bytes) {
  pageStore& store = pages();
  // Taken before put, which may itself move the store: comparing afterwards logs only the write
  // that caused a move.
  const pagePlace before = store.place();
  std::filesystem::path file = store.put(name, bytes);
  if (store.place() != before)
    logEvent("pages moved to " + std::string(describePlace(store.place())) + " " + pathText(store.folder()) +
             " (" + store.problem() + ")");
  return file;
}

std::filesystem::path folderStorage::pagesFallback() {
  // Asking must not make the store, so a run without pages gives an empty path.
  return pages_ ? pages_->fallback() : std::filesystem::path();
}

void folderStorage::removePagesFallback() {
  removeFolder(pagesFallback());
}

settings folderStorage::loadSettings() {
  // Qualified, since the bare name would find this method and recurse without end.
  return tetsumado::loadSettings();
}

saveOutcome folderStorage::saveSettings(const settings& value) {
  std::string reason = saveSettingsGivingReason(value);
  if (reason.empty()) return {};
  return {false, pathText(dataDir()), std::move(reason)};
}

}  // namespace tetsumado
