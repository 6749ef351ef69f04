#pragma once
// The per-user folder that holds the pages, settings.json and the web views' profile.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "settings.h"

namespace tetsumado {

// LOCALAPPDATA when set; otherwise on Windows the temporary folder, elsewhere the XDG data home.
// Joined with "TetsumadoSaver" and created (failures ignored) on every call.
std::filesystem::path dataDir();
// A path as UTF-8 text, for the log and for messages (never the ANSI code page's lossy form).
std::string pathText(const std::filesystem::path& path);
std::filesystem::path settingsPath();

// Writes the page unless an identical copy is there; whether the file then reads back whole.
bool writePageFile(const std::filesystem::path& path, std::string_view bytes);

// A fresh folder of the current user's own under the temporary folder (on Linux readable by nobody
// else; on Windows the user's temporary folder is already private); empty when it cannot be made.
std::filesystem::path makePrivateTemporaryFolder();

// Removes a folder and everything in it; failures are ignored.
void removeFolder(const std::filesystem::path& folder);

// Never fails: anything unreadable gives the defaults.
settings loadSettings();
// Cleans and writes settings.json; on failure the old file stays whole. Empty when written, else
// the system's words for the failure.
std::string saveSettingsGivingReason(settings value);

// A settings file is a few dozen bytes; anything past this is not ours and is not read.
inline constexpr std::size_t settingsFileLimit = 1 << 20;

// The whole content of a regular file no larger than limit; nothing for a folder, a device, a
// file that is too large or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path, std::size_t limit);

// Replaces the file's content all at once: a reader sees the old bytes or the new, never a mix.
bool replaceFileContent(const std::filesystem::path& path, std::string_view bytes);
// The same, with the system's error when it fails (no error when it succeeds).
std::error_code replaceFileContentGivingError(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tetsumado
