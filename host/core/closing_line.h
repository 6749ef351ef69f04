#pragma once
// The log's last line when a signal ends the process, composed in a fixed buffer with no
// allocation, no locale and no time-zone lookup, so that a signal handler may compose it. The
// rest of the line (file, mode, process id, the zone's offset) is taken down ahead of time.
#include <cstddef>
#include <cstdint>

namespace tetsumado {

// "YYYY-MM-DD HH:MM:SS" of localSeconds (seconds since 1970-01-01 00:00:00 in local time, that is
// UTC seconds plus the zone's offset) into out, which holds at least 20 bytes; gives 19.
std::size_t formatLogTime(char* out, std::int64_t localSeconds);

// The signal's name as the log names it ("SIGTERM"), or "signal N" in buffer for one without.
const char* signalName(int signal, char* buffer, std::size_t size);

// logLine's form of "<why>; ends with code <code>" into out (size bytes, at least 64): the length
// written, cut short rather than past size; "\n" ends it when it fits.
std::size_t composeClosingLine(char* out, std::size_t size, std::int64_t localSeconds, std::uint64_t processId,
                               const char* mode, const char* why, int code);

}  // namespace tetsumado
