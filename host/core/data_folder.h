#pragma once
// The per-user folder that holds the pages, settings.json and the web views' profile.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings.h"

namespace tetsumado {

// LOCALAPPDATA when set; otherwise on Windows the temporary folder, elsewhere the XDG data home.
// Joined with "TetsumadoSaver" and created (failures ignored) on every call.
std::filesystem::path dataDir();
std::filesystem::path settingsPath();

// Writes the page into the data folder unless an identical copy is there; returns its path either way.
std::filesystem::path writeAsset(std::string_view name, std::string_view bytes);

// Never fails: anything unreadable gives the defaults.
settings loadSettings();
// Cleans and writes settings.json; on failure the old file stays whole. Returns whether it was written.
bool saveSettings(settings value);

// A settings file is a few dozen bytes; anything past this is not ours and is not read.
inline constexpr std::size_t settingsFileLimit = 1 << 20;

// The whole content of a regular file no larger than limit; nothing for a folder, a device, a
// file that is too large or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t limit);

// Replaces the file's content all at once: a reader sees the old bytes or the new, never a mix.
bool replaceFileContent(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tetsumado
