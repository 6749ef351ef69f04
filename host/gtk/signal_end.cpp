#include "signal_end.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

#include "closing_line.h"
#include "event_log.h"
#include "linux_storage.h"

namespace tetsumado::gtk {

namespace {

// What the closing line needs, copied whenever the log's file or mode changes. Two copies: the
// one being filled is never the one a handler may be reading.
struct logTarget {
  char File[4096] = {};
  char Mode[32] = {};
  std::uint64_t ProcessId = 0;
  std::int64_t ZoneOffset = 0;  // seconds east of UTC, as the other lines' local time has it
};

logTarget targets[2];
std::atomic<int> current{-1};  // the copy in use; -1 while no log is open

void copyTo(char* out, std::size_t size, std::string_view text) {
  const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

void takeDown(const std::filesystem::path& file, std::string_view mode, std::uint64_t pid) {
  if (file.empty() || file.native().size() >= sizeof targets[0].File) {
    current.store(-1);
    return;
  }
  const int next = current.load() == 0 ? 1 : 0;
  logTarget& target = targets[next];
  copyTo(target.File, sizeof target.File, file.native());
  copyTo(target.Mode, sizeof target.Mode, mode);
  target.ProcessId = pid;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  target.ZoneOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
  current.store(next);
}

void endOnSignal(int signal) {
  const int at = current.load();
  if (at >= 0) {
    const logTarget& target = targets[at];
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[32], why[64] = "ended by ";
    const char* named = signalName(signal, name, sizeof name);
    std::strncat(why, named, sizeof why - std::strlen(why) - 1);
    char line[512];
    const std::size_t length = composeClosingLine(line, sizeof line, now.tv_sec + target.ZoneOffset,
                                                  target.ProcessId, target.Mode, why, 0);
    const int file = open(target.File, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file >= 0) {
      [[maybe_unused]] const ssize_t written = write(file, line, length);
      close(file);
    }
  }
  removeFallbackPages();
  _exit(0);
}

}  // namespace

void endOnSignals() {
  watchLogTarget(takeDown);
  struct sigaction action {};
  action.sa_handler = endOnSignal;
  sigemptyset(&action.sa_mask);
  // One ending at a time: a second signal waits for the first one's _exit.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace tetsumado::gtk
