#include "event_log.h"

#include <ctime>
#include <mutex>
#include <system_error>

// The one place in the core that calls the OS directly: an append that is one step is what keeps
// lines of different processes apart, and neither C++ streams nor C stdio promise that.
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tetsumado {

namespace fs = std::filesystem;

namespace {

struct logState {
  std::mutex Lock;
  fs::path File;
  std::string Mode;
  bool Written = false;
};

logState& state() {
  static logState shared;
  return shared;
}

std::uint64_t processId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<std::uint64_t>(getpid());
#endif
}

std::string localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "?";
  return text;
}

bool appendWhole(const fs::path& file, std::string_view bytes) {
#ifdef _WIN32
  const HANDLE handle =
      CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // Writers take turns on a byte far past any real end, so that finding the end and writing there
  // is one step for every process (Wine does not make an append-only handle's writes atomic).
  OVERLAPPED turn{};
  turn.Offset = 0;
  turn.OffsetHigh = 0x40000000;
  const bool locked = LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &turn);
  DWORD written = 0;
  LARGE_INTEGER end{};
  const bool wrote = SetFilePointerEx(handle, end, nullptr, FILE_END) &&
                     WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  if (locked) UnlockFileEx(handle, 0, 1, 0, &turn);
  CloseHandle(handle);
  return wrote && written == bytes.size();
#else
  const int handle = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (handle < 0) return false;
  const ssize_t written = write(handle, bytes.data(), bytes.size());
  close(handle);
  return written == static_cast<ssize_t>(bytes.size());
#endif
}

}  // namespace

std::string logLine(std::string_view localTime, std::uint64_t pid, std::string_view mode,
                    std::string_view event) {
  std::string line = std::string(localTime) + " pid " + std::to_string(pid) + " " + std::string(mode) + ": ";
  for (const char c : event) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

bool appendLogLine(const fs::path& file, std::string_view line, std::uintmax_t limit) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (!ec && size >= limit) {
    fs::path old = file;
    old += ".1";
    // Another process may have moved it a moment ago; then this one appends to the fresh file.
    fs::rename(file, old, ec);
  }
  return appendWhole(file, line);
}

void startLog(const fs::path& file, std::string_view mode) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  log.File = file;
  log.Mode = mode;
  log.Written = false;
}

void logMode(std::string_view mode) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  log.Mode = mode;
}

fs::path logFile() {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  return log.File;
}

void logEvent(std::string_view event) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  if (log.File.empty()) return;
  if (appendLogLine(log.File, logLine(localTimeNow(), processId(), log.Mode, event))) log.Written = true;
}

fs::path writtenLogFile() {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  return log.Written ? log.File : fs::path();
}

std::string_view programVersion() {
  return TETSUMADO_VERSION;
}

std::string_view buildDescription() {
#ifdef _WIN32
  return "Windows x64 build, compiler " __VERSION__;
#else
  return "Linux build, compiler " __VERSION__;
#endif
}

}  // namespace tetsumado
