/*
 * Builds text in buffers the caller supplies, writing through a cursor that drops whatever does
 * not fit. composeClosingLine first has formatLogTime turn local seconds into a date and time,
 * then adds process id, mode, reason and exit code. signalName uses its buffer only for signals
 * without a fixed name.
 */
#include "closing_line.h"

#include <csignal>

namespace tetsumado {

namespace {

struct cursor {
  char* Out;
  std::size_t Size, At = 0;

  // Keeps one byte free for the terminator, which the callers write themselves at At.
  void put(char c) {
    if (At + 1 < Size) Out[At++] = c;
  }
  void put(const char* text) {
    while (*text) put(*text++);
  }
  // Digits come out lowest first, so they are gathered and then put in reverse; 7 with width 2
  // gives "07".
  void number(std::uint64_t value, int width = 1) {
    char digits[24];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0 || count < width);
    while (count > 0) put(digits[--count]);
  }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), by whole 400-year eras.
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  // Counts from 1 March of year 0, so that a leap day ends its year. Day 0 becomes 719468: era 4,
  // year 369, day 306 of the March year, which is 1 January 1970.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
  day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
  month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

}  // namespace

std::size_t formatLogTime(char* out, std::int64_t localSeconds) {
  std::int64_t days = localSeconds / 86400, rest = localSeconds % 86400;
  // Division truncates toward zero, so times before 1970 borrow a day: -1 becomes day -1, second
  // 86399.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civilFromDays(days, year, month, day);
  if (year < 0 || year > 9999) year = 0;  // outside what four digits say
  cursor text{out, 20};
  text.number(static_cast<std::uint64_t>(year), 4);
  text.put('-');
  text.number(month, 2);
  text.put('-');
  text.number(day, 2);
  text.put(' ');
  text.number(static_cast<std::uint64_t>(rest / 3600), 2);
  text.put(':');
  text.number(static_cast<std::uint64_t>(rest / 60 % 60), 2);
  text.put(':');
  text.number(static_cast<std::uint64_t>(rest % 60), 2);
  out[text.At] = '\0';
  return text.At;
}

const char* signalName(int signal, char* buffer, std::size_t size) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
#ifdef SIGHUP
    case SIGHUP:
      return "SIGHUP";
#endif
    default:
      break;
  }
  cursor text{buffer, size};
  text.put("signal ");
  text.number(static_cast<std::uint64_t>(signal < 0 ? 0 : signal));
  buffer[text.At] = '\0';
  return buffer;
}

std::size_t composeClosingLine(char* out, std::size_t size, std::int64_t localSeconds, std::uint64_t processId,
                               const char* mode, const char* why, int code) {
  char time[20];
  formatLogTime(time, localSeconds);
  cursor text{out, size};
  text.put(time);
  text.put(" pid ");
  text.number(processId);
  text.put(' ');
  text.put(mode);
  text.put(": ");
  text.put(why);
  text.put("; ends with code ");
  if (code < 0) text.put('-');
  // Widened before negating, since the lowest int has no positive counterpart.
  text.number(static_cast<std::uint64_t>(code < 0 ? -static_cast<std::int64_t>(code) : code));
  // The line break goes in even where the text was cut: the next line starts on its own.
  if (text.At + 1 >= size && size >= 2) text.At = size - 2;
  // In a full 64-byte buffer At has stepped back from 63 to 62, leaving byte 63 for the
  // terminator.
  text.put('\n');
  out[text.At] = '\0';
  return text.At;
}

}  // namespace tetsumado
