#pragma once
// Where the pages are put for the web views to open. The data folder first; when a page cannot be
// written there or does not read back whole, every page goes to a fallback folder of the process's
// own (fresh, owner-only, removed at exit where the platform lets us); when that fails too, the pages
// are served from memory by the backend. The pages always sit side by side, since the settings
// page's preview frame opens the train page by its relative name.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tetsumado {

enum class pagePlace { dataFolder, fallbackFolder, memory };

std::string_view describePlace(pagePlace place);

class pageStore {
 public:
  // makeFallback makes the fallback folder and returns it, or an empty path when it cannot.
  pageStore(std::filesystem::path dataFolder, std::function<std::filesystem::path()> makeFallback);

  // The page's file, or an empty path when the pages are served from memory.
  std::filesystem::path put(std::string_view name, std::string_view bytes);

  pagePlace place() const { return place_; }
  // The folder that holds the pages (empty for memory).
  std::filesystem::path folder() const;
  // The fallback folder, once made; empty otherwise.
  const std::filesystem::path& fallback() const { return fallback_; }
  // The first failure that moved the pages, as one line for the log; empty while none.
  const std::string& problem() const { return problem_; }

 private:
  bool putInto(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);
  void moveOn();

  std::filesystem::path dataFolder_;
  std::function<std::filesystem::path()> makeFallback_;
  std::filesystem::path fallback_;
  pagePlace place_ = pagePlace::dataFolder;
  std::map<std::string, std::string, std::less<>> pages_;  // every page put so far, by name
  std::string problem_;
};

}  // namespace tetsumado
