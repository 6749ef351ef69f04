/*
 * Writes pages into one current folder and moves all of them to the next place when a write fails.
 * put records a page's bytes before it tries the folder, so that moveOn can write the full set
 * again elsewhere. The place only goes forward, from data folder to fallback folder to memory, and
 * never back.
 */
#include "page_store.h"

#include "data_folder.h"

namespace tetsumado {

namespace fs = std::filesystem;

std::string_view describePlace(pagePlace place) {
  switch (place) {
    case pagePlace::dataFolder:
      return "the data folder";
    case pagePlace::fallbackFolder:
      return "a fallback folder";
    case pagePlace::memory:
      return "memory";
  }
  return "?";
}

pageStore::pageStore(fs::path dataFolder, std::function<fs::path()> makeFallback)
    : dataFolder_(std::move(dataFolder)), makeFallback_(std::move(makeFallback)) {}

fs::path pageStore::folder() const {
  switch (place_) {
    case pagePlace::dataFolder:
      return dataFolder_;
    case pagePlace::fallbackFolder:
      return fallback_;
    case pagePlace::memory:
      break;
  }
  return {};
}

bool pageStore::putInto(const fs::path& folder, std::string_view name, std::string_view bytes) {
  if (folder.empty()) return false;
  // Through u8string the name is read as UTF-8 on every platform; Windows would read a plain char
  // string in its own code page.
  const fs::path file = folder / fs::path(std::u8string(name.begin(), name.end()));
  if (writePageFile(file, bytes)) return true;
  if (problem_.empty()) problem_ = "cannot write or read back " + pathText(file);
  return false;
}

// Every page put so far moves on together, so that they stay side by side.
void pageStore::moveOn() {
  if (place_ == pagePlace::dataFolder) {
    fallback_ = makeFallback_ ? makeFallback_() : fs::path();
    if (!fallback_.empty()) {
      place_ = pagePlace::fallbackFolder;
      // pages_ already holds the page whose write failed, so put needs no second attempt after the
      // move.
      for (const auto& [name, bytes] : pages_)
        if (!putInto(fallback_, name, bytes)) {
          // fallback_ keeps its path, so fallback() still names the folder that was made although
          // folder() is now empty.
          place_ = pagePlace::memory;
          break;
        }
      return;
    }
  }
  place_ = pagePlace::memory;
}

fs::path pageStore::put(std::string_view name, std::string_view bytes) {
  pages_.insert_or_assign(std::string(name), std::string(bytes));
  if (place_ != pagePlace::memory && !putInto(folder(), name, bytes)) moveOn();
  if (place_ == pagePlace::memory) return {};
  // folder() is asked again here because moveOn may have changed the place since the write.
  return folder() / fs::path(std::u8string(name.begin(), name.end()));
}

}  // namespace tetsumado
