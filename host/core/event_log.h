#pragma once
// The log a user can send us: tetsumado.log in the data folder, one line per event, written by every
// process of the program at once. Each line is one append of its own, so lines from different
// processes never interleave; past logRotateBytes the file moves to tetsumado.log.1 (one old
// generation) and a fresh one starts. A log that cannot be written changes nothing else.
//
// Lines hold what helps to find a fault (versions, monitors, folders, error codes), never the
// content of a web message beyond its action, nor anything else personal.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tetsumado {

inline constexpr std::string_view logFileName = "tetsumado.log";
inline constexpr std::uintmax_t logRotateBytes = 256 * 1024;

// What the log needs of the system (each system's storage gives it: see storage.h): an append that
// is one step, so that lines of different processes never interleave (neither C++ streams nor C
// stdio promise that), and the id each line names.
class logOutlet {
 public:
  // Appends bytes to the end of file (made if missing) in one step; whether all of them went in.
  virtual bool appendWhole(const std::filesystem::path& file, std::string_view bytes) = 0;
  virtual std::uint64_t processId() = 0;

 protected:
  ~logOutlet() = default;
};

// "2026-12-15 13:30:01 pid 4242 show: event\n"; line breaks inside event become spaces.
std::string logLine(std::string_view localTime, std::uint64_t processId, std::string_view mode,
                    std::string_view event);

// Appends line through out in one step; first moves a file of limit bytes or more to <file>.1.
bool appendLogLine(logOutlet& out, const std::filesystem::path& file, std::string_view line,
                   std::uintmax_t limit = logRotateBytes);

// The process's log, once startLog has named its file, the mode it runs in and where lines go.
void startLog(const std::filesystem::path& file, std::string_view mode, logOutlet& out);
// No line is written after this (until the next startLog).
void stopLog();
// The log's file once a line has reached it; empty while none has (then there is nothing to send).
std::filesystem::path writtenLogFile();
// told(file, mode, process id) now and whenever they change (file empty once the log stops), under
// the log's lock: for a signal handler's copy of what its line needs.
void watchLogTarget(void (*told)(const std::filesystem::path& file, std::string_view mode, std::uint64_t pid));
// Writes one event with the local time and the process id; nothing before startLog.
void logEvent(std::string_view event);

// The program's version and what it was built for, for the log's first line and --version.
std::string_view programVersion();
std::string_view buildDescription();

}  // namespace tetsumado
