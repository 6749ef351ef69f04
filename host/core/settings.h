#pragma once
// The user's two options, how they are read from and written to settings.json, and the query
// values they give the pages.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tetsumado {

// Key to values in the order they were added; std::map keeps the keys in ascending byte order.
using queryValues = std::map<std::string, std::vector<std::string>>;

struct settings {
  std::int64_t Dim = 0;      // percent darker, 0 to 80 once clean
  std::string Clock = "24";  // "24" or "12" once clean

  void clean();
  queryValues query() const;

  bool operator==(const settings&) const = default;
};

// Reads settings.json's content; anything unreadable leaves the defaults. Returns a clean record.
settings decodeSettings(std::string_view content);

// The exact bytes of settings.json for a record (cleaned first).
std::string settingsFileBytes(settings value);

}  // namespace tetsumado
