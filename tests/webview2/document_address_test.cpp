// Which sender addresses count as the page a web view opened.
#include "document_address.h"

#include <gtest/gtest.h>

namespace tetsumado::webview2 {
namespace {

// Carries a query and an escaped space on purpose, so the cases can show that the query does not
// count and that %20 equals a plain space.
constexpr const char* opened =
    "file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?clock=12&dim=20";

struct senderCase {
  const char* source;
  bool same;
};

// Query, fragment and letter case are left out of the comparison, and escapes are decoded first:
// %53 is S, so Tetsumado%53aver matches, and %5C is a backslash, which counts as a slash. The host
// localhost equals no host. The whole path must agree, so settings.html.evil fails although it
// begins with the right name.
TEST(SameDocument, AcceptsOnlyThePageThatWasOpened) {
  const senderCase cases[] = {
      {opened, true},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", true},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html?dim=40#x", true},
      {"file:///c:/users/jo%20ann/appdata/local/tetsumadosaver/SETTINGS.HTML", true},
      {"file:///C:/Users/Jo Ann/AppData/Local/TetsumadoSaver/settings.html", true},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/Tetsumado%53aver/settings.html", true},
      {"file://localhost/C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", true},
      {"FILE://LOCALHOST/C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", true},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver%5Csettings.html", true},
      {"file://otherhost/C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", false},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/tetsumado.html", false},
      {"file:///C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html.evil", false},
      {"file:///D:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", false},
      {"https://example.com/C:/Users/Jo%20Ann/AppData/Local/TetsumadoSaver/settings.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const senderCase& each : cases) {
    // Names the address in a failure, since the cases share one expectation.
    SCOPED_TRACE(each.source);
    EXPECT_EQ(sameDocument(each.source, opened), each.same);
  }
}

// A data folder on a share: the runtime names the server as the address's host.
TEST(SameDocument, AcceptsThePageOnAShareHoweverItsHostIsWritten) {
  // The server may stand as the host or, after four or five slashes, at the start of the path.
  // With three slashes the same words are a local path, which is another document.
  constexpr const char* onShare = "file://server/share/Jo%20Ann/TetsumadoSaver/settings.html?dim=20";
  const senderCase cases[] = {
      {onShare, true},
      {"file://SERVER/share/Jo%20Ann/TetsumadoSaver/settings.html", true},
      {"file:////server/share/Jo%20Ann/TetsumadoSaver/settings.html", true},
      {"file://///server/share/Jo%20Ann/TetsumadoSaver/settings.html", true},
      {"file://other/share/Jo%20Ann/TetsumadoSaver/settings.html", false},
      {"file:///server/share/Jo%20Ann/TetsumadoSaver/settings.html", false},
      {"file:///C:/share/Jo%20Ann/TetsumadoSaver/settings.html", false},
  };
  for (const senderCase& each : cases) {
    SCOPED_TRACE(each.source);
    EXPECT_EQ(sameDocument(each.source, onShare), each.same);
  }
  // Four slashes before a drive letter are no share.
  EXPECT_FALSE(sameDocument("file:////C:/a/settings.html", "file://c:/a/settings.html"));
}

// Equality of the two texts is not enough: an empty address is refused even against itself.
TEST(SameDocument, NoAddressMatchesNothing) {
  EXPECT_FALSE(sameDocument("", ""));
}

// A percent sign is decoded only with two hex digits after it. So a%2 keeps its characters and
// differs from a%20, which ends in a space, while %zz and %ZZ agree through case folding alone.
TEST(SameDocument, AnUnfinishedEscapeIsTakenAsItStands) {
  EXPECT_TRUE(sameDocument("file:///C:/a%2", "file:///C:/a%2"));
  EXPECT_FALSE(sameDocument("file:///C:/a%2", "file:///C:/a%20"));
  EXPECT_TRUE(sameDocument("file:///C:/a%zz", "file:///C:/a%ZZ"));
}

}  // namespace
}  // namespace tetsumado::webview2
