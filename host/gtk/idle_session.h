#pragma once
// The idle seam (idle_seam.h) on a Linux session: the sources of idle_sources.h, the blocks of
// idle_blocks.h, the show as a child process, the settings file's changes, and a lock file in
// XDG_RUNTIME_DIR per display. Needs no GTK: nothing here opens a window.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "idle_seam.h"
#include "idle_start.h"

namespace tetsumado::gtk {

// settingsFile is followed for changes; showProgram is run as "showProgram /s".
std::unique_ptr<idleSession> linuxIdleSession(const std::filesystem::path& settingsFile,
                                              const std::filesystem::path& showProgram);

// The whole --idle run: its log (first and last lines), the session, the watch; the exit code.
int runIdleProgram(const std::vector<std::string>& arguments, const idleCommand& command);

}  // namespace tetsumado::gtk
