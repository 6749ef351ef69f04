/*
 * Checks what is made of the facts read about the session: one line for the log, and a decision
 * whether web views can be used in that place. Both work from the same sessionFacts record, whose
 * members may be unknown, and the refusal texts tell the user the outcome.
 */
#include "session.h"

#include <gtest/gtest.h>

#include "user_texts.h"

namespace tetsumado {
namespace {

// A fact that could not be read is written as unknown. Under the system account the lock state is
// also written as unknown, even though the third row holds true, and the account takes the place
// of the elevation.
TEST(Session, TheLogLineNamesDesktopsSessionLockAndAccount) {
  struct row {
    const char* Name;
    sessionFacts Facts;
    const char* Line;
  };
  const row rows[] = {
      {"an ordinary user at the console",
       {"Default", "Default", false, false, 1, 1, false},
       "session 1 (console session 1), not locked; desktop Default, input desktop Default; not elevated"},
      {"an administrator over Remote Desktop, locked",
       {"Default", std::nullopt, true, false, 3, 1, true},
       "session 3 (console session 1), locked; desktop Default, input desktop unknown; elevated"},
      {"the sign-in screen's screen saver",
       {"Winlogon", "Winlogon", true, true, 1, 1, std::nullopt},
       "session 1 (console session 1), locked unknown; desktop Winlogon, input desktop Winlogon; the system "
       "account"},
      {"nothing could be read",
       {},
       "session unknown (console session unknown), locked unknown; desktop unknown, input desktop unknown; "
       "elevation unknown"},
  };
  for (const row& r : rows) EXPECT_EQ(sessionLine(r.Facts), r.Line) << r.Name;
}

// The system account is decided before the desktop, as the row with both shows. The desktop's name
// matches in any letter case. An input desktop of Winlogon alone refuses nothing, and neither do
// unknown facts.
TEST(Session, WebViewsAreRuledOutOnlyUnderTheSystemAccountOrOnTheSignInDesktop) {
  struct row {
    sessionFacts Facts;
    refusedPlace Refused;
  };
  const row rows[] = {
      {{"Default", "Default", false, false, 1, 1, false}, refusedPlace::none},
      {{"Default", "Winlogon", true, false, 1, 1, true}, refusedPlace::none},  // locked after the show began
      {{"Screen-saver", std::nullopt, false, false, 1, 1, false}, refusedPlace::none},
      {{"Winlogon", "Winlogon", false, false, 1, 1, true}, refusedPlace::signInDesktop},
      {{"winlogon", std::nullopt, false, false, 1, 1, true}, refusedPlace::signInDesktop},
      {{"Default", "Default", true, true, 0, 1, false}, refusedPlace::systemAccount},
      {{"Winlogon", "Winlogon", true, true, 1, 1, true}, refusedPlace::systemAccount},
      {{}, refusedPlace::none},
  };
  for (const row& r : rows) EXPECT_EQ(viewsRefusedIn(r.Facts), r.Refused) << sessionLine(r.Facts);
}

TEST(Session, TheRefusalTextSaysWhereItCannotRun) {
  EXPECT_EQ(
      placeRefusedLines(),
      "Kiriwa Line Tetsumado cannot run on the sign-in screen or under the system account: Microsoft Edge "
      "WebView2 does not run there.\nChoose it as the screen saver of a signed-in user instead.");
  EXPECT_EQ(placeRefusedShort, "Cannot run on the sign-in screen.");
}

}  // namespace
}  // namespace tetsumado
