#pragma once
// The seam between the program and the files it keeps: the pages, settings.json and the log, in the
// per-user data folder (data_folder.h) or the fallbacks when that folder refuses them. The window
// seam (platform.h) knows nothing of files.
//
// How to implement it
// - Derive from folderStorage (folder_storage.h), which keeps the pages and the settings with the
//   portable file calls of host/core; what is left is what only the system can do: the log's
//   one-step append, the process id, and removing the pages' fallback folder at the end.
// - Everything here may be called from the main thread; the log's append and the process id also
//   from the background task (the watchers log as they end the process).
// - Nothing here fails loudly: reading gives the defaults, a page that cannot be written moves on
//   to the fallbacks, a failed save says why, a log line that cannot be written is lost.
#include <filesystem>
#include <string>
#include <string_view>

#include "event_log.h"
#include "settings.h"

namespace tetsumado {

// What became of a settings save: Saved, or the folder it should have gone to and the system's reason.
struct saveOutcome {
  bool Saved = true;
  std::string Folder;
  std::string Reason;
};

class storage : public logOutlet {
 public:
  virtual ~storage() = default;

  // The per-user data folder, made if it is missing (a folder that cannot be made is still named).
  virtual std::filesystem::path dataFolder() = 0;

  // Puts a page where the web views can read it back: the data folder, else a fallback folder of
  // the process's own (see page_store.h). Returns the page's file, or an empty path when the pages
  // can only be served from memory (memoryPageURL).
  virtual std::filesystem::path writeAsset(std::string_view name, std::string_view bytes) = 0;
  // The fallback folder the pages moved to; empty while they are in the data folder or in memory.
  virtual std::filesystem::path pagesFallback() = 0;
  // Removes the fallback folder and the pages in it, if one was made; called as the process ends.
  virtual void removePagesFallback() = 0;

  // Never fails: anything unreadable gives the defaults.
  virtual settings loadSettings() = 0;
  virtual saveOutcome saveSettings(const settings& value) = 0;

  // From logOutlet: appendWhole (one step, shared by every process of the program) and processId.
};

// This system's storage, one per process, living until the process ends (each backend has one).
storage& systemStorage();

}  // namespace tetsumado
