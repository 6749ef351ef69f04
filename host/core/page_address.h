#pragma once
// The file: address by which a web view opens a page in the data folder.
#include <filesystem>
#include <string>
#include <string_view>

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

// "key=value&..." with keys in byte order and each key's values in the order they were added.
std::string encodeQuery(const queryValues& values);

}  // namespace tetsumado
