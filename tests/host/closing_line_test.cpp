/*
 * Checks the log line written when the program ends: its time text, its signal names and the whole
 * composed line. The functions write into buffers the caller owns and report lengths without the
 * final NUL. Expected values come from fixed moments, the C library's calendar and logLine, so the
 * closing line cannot drift from the other log lines.
 */
#include "closing_line.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "event_log.h"

namespace tetsumado {
namespace {

std::string timeText(std::int64_t seconds) {
  // Nineteen characters plus the NUL fill this exactly; the return below relies on that NUL.
  char out[20];
  EXPECT_EQ(formatLogTime(out, seconds), 19u) << seconds;
  return out;
}

TEST(ClosingLine, TimesAsTheLogWritesThem) {
  struct row {
    std::int64_t Seconds;
    const char* Text;
  };
  // The -1 row needs division that rounds down, as the second before 1970 belongs to the previous
  // day.
  const row rows[] = {
      {0, "1970-01-01 00:00:00"},
      {-1, "1969-12-31 23:59:59"},
      {951782400, "2000-02-29 00:00:00"},   // a leap day of a year divisible by 400
      {951868799, "2000-02-29 23:59:59"},
      {1798319461, "2026-12-26 21:11:01"},
      {4102444799, "2099-12-31 23:59:59"},
  };
  for (const row& r : rows) EXPECT_EQ(timeText(r.Seconds), r.Text) << r.Seconds;
}

// 45296 seconds is 12:34:56, so hours, minutes and seconds are all non-zero in each of the
// samples.
TEST(ClosingLine, EveryDayOfFourCenturiesMatchesTheCalendar) {
  // One moment a day from 1970 to 2300 (so 2100, not a leap year, and 2000, one), each against
  // the C library's own calendar.
  for (std::int64_t seconds = 45296; seconds < 10413792000; seconds += 86400) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    const std::tm* utc = std::gmtime(&t);
    ASSERT_NE(utc, nullptr);
    char expected[32];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", utc);
    ASSERT_EQ(timeText(seconds), expected) << seconds;
  }
}

TEST(ClosingLine, SignalsByName) {
  char buffer[32];
  EXPECT_STREQ(signalName(SIGTERM, buffer, sizeof buffer), "SIGTERM");
  EXPECT_STREQ(signalName(SIGINT, buffer, sizeof buffer), "SIGINT");
#ifdef SIGHUP
  EXPECT_STREQ(signalName(SIGHUP, buffer, sizeof buffer), "SIGHUP");
#endif
  // A number without a known name is spelled out in the caller's buffer.
  EXPECT_STREQ(signalName(77, buffer, sizeof buffer), "signal 77");
}

TEST(ClosingLine, HasTheFormOfEveryOtherLine) {
  char out[256];
  const std::size_t length = composeClosingLine(out, sizeof out, 1798319461, 4242, "show", "ended by SIGTERM", 0);
  const std::string expected = logLine("2026-12-26 21:11:01", 4242, "show", "ended by SIGTERM; ends with code 0");
  EXPECT_EQ(std::string(out, length), expected);
  EXPECT_EQ(std::strlen(out), length);
  EXPECT_EQ(std::string(out, composeClosingLine(out, sizeof out, 0, 1, "hack", "why", -3)),
            logLine("1970-01-01 00:00:00", 1, "hack", "why; ends with code -3"));
}

TEST(ClosingLine, ACutLineStillEndsItsLineAndStaysInItsBuffer) {
  char out[80];
  std::memset(out, 'x', sizeof out);
  const std::string longWhy(200, 'w');
  // The function is told 64 bytes although the array has 80, so an overrun would show as a changed
  // 'x'. The text is cut to leave room for the newline at 62 and the NUL at 63.
  const std::size_t length = composeClosingLine(out, 64, 0, 1, "show", longWhy.c_str(), 0);
  EXPECT_EQ(length, 63u);
  EXPECT_EQ(out[62], '\n');
  EXPECT_EQ(out[63], '\0');
  EXPECT_EQ(out[64], 'x');  // nothing past the buffer given
}

}  // namespace
}  // namespace tetsumado
