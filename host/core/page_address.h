#pragma once
// The file: address by which a web view opens a page in the data folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "cars.h"
#include "settings.h"

namespace tetsumado {

#ifdef _WIN32
inline constexpr bool backslashSeparatesFolders = true;
#else
inline constexpr bool backslashSeparatesFolders = false;
#endif

// utf8Path is a full path. On Windows its backslashes become slashes; elsewhere a backslash is an
// ordinary character of a name and is escaped like one.
std::string fileURL(std::string_view utf8Path, const queryValues& values,
                    bool backslashIsSeparator = backslashSeparatesFolders);
std::string fileURL(const std::filesystem::path& path, const queryValues& values);

// Pages no folder would hold are served from memory by the Linux backend under this scheme; the
// Windows build has no such server and shows the page's failure instead.
inline constexpr std::string_view memoryPageScheme = "tetsumado-page";
// "tetsumado-page:///<name>?query": hierarchical, so the settings page's relative frame address
// finds the train page beside it.
std::string memoryPageURL(std::string_view name, const queryValues& values);

// The page's address: its file's, or the memory scheme's when writeAsset gave no file.
std::string pageURL(const std::filesystem::path& file, std::string_view name, const queryValues& values);

// Car numbers as the train page reads them: "1,6,11".
std::string carNumbers(const std::vector<int>& cars);

// The query with what the host hands every train page it opens: how many panels (cars), their
// cars left to right (carset) and where the first sits in the train (seat).
queryValues withCars(queryValues values, const monitorCars& share);

// "key=value&..." with keys in byte order and each key's values in the order they were added.
std::string encodeQuery(const queryValues& values);

}  // namespace tetsumado
