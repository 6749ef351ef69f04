/*
 * Turns the facts about where the program runs into a log line and a verdict on whether web views
 * can run there. A fact that could not be read is logged as unknown and never causes a refusal by
 * itself.
 */
#include "session.h"

#include <algorithm>
#include <cctype>

namespace tetsumado {

namespace {

std::string known(const std::optional<std::string>& value) {
  return value ? *value : std::string("unknown");
}

bool sameName(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for a negative char, so bytes above 0x7F pass through unsigned char
    // first.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

std::string sessionLine(const sessionFacts& facts) {
  std::string line =
      "session " + (facts.SessionId ? std::to_string(*facts.SessionId) : std::string("unknown"));
  line += " (console session " +
          (facts.ConsoleSessionId ? std::to_string(*facts.ConsoleSessionId) : std::string("unknown")) + "), ";
  line += !facts.Locked ? "locked unknown" : *facts.Locked ? "locked" : "not locked";
  line += "; desktop " + known(facts.ThreadDesktop) + ", input desktop " + known(facts.InputDesktop) + "; ";
  // The system account takes the place of the elevation, which is then not written even when
  // known.
  line += facts.SystemAccount ? "the system account"
          : !facts.Elevated   ? "elevation unknown"
          : *facts.Elevated   ? "elevated"
                              : "not elevated";
  return line;
}

refusedPlace viewsRefusedIn(const sessionFacts& facts) {
  if (facts.SystemAccount) return refusedPlace::systemAccount;
  // The program's own desktop decides, not the one taking input: with Winlogon as input desktop
  // and Default as its own, nothing is refused.
  if (facts.ThreadDesktop && sameName(*facts.ThreadDesktop, "Winlogon")) return refusedPlace::signInDesktop;
  return refusedPlace::none;
}

}  // namespace tetsumado
