#include "linux_storage.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "embedded_pages.h"
#include "event_log.h"

namespace tetsumado {

storage& systemStorage() {
  // Never destroyed: a watcher thread may still log while the process ends.
  static storage* const shared = new gtk::linuxStorage;
  return *shared;
}

namespace gtk {

namespace {

// The fallback folder's files, spelled out ahead so that a signal handler can remove them with
// unlink and rmdir alone.
struct fallbackPaths {
  std::atomic<int> Count{0};
  char Paths[4][4096] = {};
};

fallbackPaths& fallbackToRemove() {
  static fallbackPaths paths;
  return paths;
}

}  // namespace

std::filesystem::path linuxStorage::writeAsset(std::string_view name, std::string_view bytes) {
  std::filesystem::path file = folderStorage::writeAsset(name, bytes);
  const std::filesystem::path fallback = pagesFallback();
  fallbackPaths& remove = fallbackToRemove();
  if (!fallback.empty() && remove.Count.load() == 0) {
    // Removed in this order: the pages first, the folder last.
    const std::string paths[] = {(fallback / trainPageName).string(), (fallback / settingsPageName).string(),
                                 fallback.string()};
    int count = 0;
    for (const std::string& path : paths)
      if (path.size() < sizeof remove.Paths[0]) std::strcpy(remove.Paths[count++], path.c_str());
    remove.Count.store(count);
  }
  return file;
}

void linuxStorage::removePagesFallback() {
  removeFallbackPages();
}

void removeFallbackPages() {
  fallbackPaths& remove = fallbackToRemove();
  const int count = remove.Count.load();
  for (int i = 0; i + 1 < count; ++i) unlink(remove.Paths[i]);
  if (count > 0) rmdir(remove.Paths[count - 1]);
}

// An append-only descriptor's write is one step: lines of different processes never interleave.
bool linuxStorage::appendWhole(const std::filesystem::path& file, std::string_view bytes) {
  const int handle = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  const ssize_t written = write(handle, bytes.data(), bytes.size());
  close(handle);
  return written == static_cast<ssize_t>(bytes.size());
}

std::uint64_t linuxStorage::processId() {
  return static_cast<std::uint64_t>(getpid());
}

saveOutcome linuxStorage::saveSettings(const settings& value) {
  const saveOutcome outcome = folderStorage::saveSettings(value);
  if (!outcome.Saved || value.Idle <= 0) return outcome;
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return outcome;
  // Twice forked, in a session of its own and holding none of the dialog's files, so that it
  // outlives the dialog and nobody has to wait for it.
  const pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      setsid();
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
      }
      execl(program.c_str(), program.c_str(), "--idle", static_cast<char*>(nullptr));
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
  logEvent(child > 0 ? "the idle watch was started" : "cannot start the idle watch");
  return outcome;
}

}  // namespace gtk

}  // namespace tetsumado
