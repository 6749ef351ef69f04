/*
 * Keeps one log per process behind a single mutex. startLog sets the file, mode and outlet,
 * logEvent stamps and appends lines until stopLog clears the target, and a watcher set by
 * watchLogTarget hears of both changes. Failed appends are dropped; writtenLogFile names the file
 * only after one has succeeded.
 */
#include "event_log.h"

#include <ctime>
#include <mutex>
#include <system_error>

namespace tetsumado {

namespace fs = std::filesystem;

namespace {

struct logState {
  std::mutex Lock;
  fs::path File;
  std::string Mode;
  logOutlet* Out = nullptr;
  bool Written = false;
  void (*Told)(const fs::path&, std::string_view, std::uint64_t) = nullptr;

  // Called with Lock held, so Told must not call back into the log: the mutex is not recursive.
  // With no outlet it passes an empty path and id 0.
  void tell() {
    if (Told) Told(Out ? File : fs::path(), Mode, Out ? Out->processId() : 0);
  }
};

logState& state() {
  static logState shared;
  return shared;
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

}  // namespace

std::string logLine(std::string_view localTime, std::uint64_t pid, std::string_view mode,
                    std::string_view event) {
  std::string line = std::string(localTime) + " pid " + std::to_string(pid) + " " + std::string(mode) + ": ";
  for (const char c : event) line += (c == '\n' || c == '\r') ? ' ' : c;
  line += '\n';
  return line;
}

bool appendLogLine(logOutlet& out, const fs::path& file, std::string_view line, std::uintmax_t limit) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  // Size is checked before the append, so a line may carry the file past limit: at 262143 bytes
  // one more still goes in, and the next call moves the file.
  if (!ec && size >= limit) {
    fs::path old = file;
    old += ".1";
    // Another process may have moved it a moment ago; then this one appends to the fresh file.
    fs::rename(file, old, ec);
  }
  return out.appendWhole(file, line);
}

void startLog(const fs::path& file, std::string_view mode, logOutlet& out) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  log.File = file;
  log.Mode = mode;
  // Only the pointer is kept: out must stay alive until stopLog or another startLog.
  log.Out = &out;
  log.Written = false;
  log.tell();
}

void stopLog() {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  log.File.clear();
  log.Out = nullptr;
  log.Written = false;
  log.tell();
}

void watchLogTarget(void (*told)(const fs::path&, std::string_view, std::uint64_t)) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  log.Told = told;
  log.tell();
}

void logEvent(std::string_view event) {
  logState& log = state();
  const std::lock_guard hold(log.Lock);
  if (log.File.empty() || log.Out == nullptr) return;
  // A failed append leaves Written as it was, so it does not hide lines already in the file.
  if (appendLogLine(*log.Out, log.File, logLine(localTimeNow(), log.Out->processId(), log.Mode, event)))
    log.Written = true;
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
