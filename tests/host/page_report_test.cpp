/*
 * Checks how a page's message is sorted into drawn, resting or none, and the exact wording of the
 * texts for a web view or page that fails to appear.
 */
#include "page_report.h"

#include <gtest/gtest.h>

#include "user_texts.h"

namespace tetsumado {
namespace {

// The key matches in any letter case but the value only exactly: ACTION counts, Drawn does not.
// Text that is not an object, or an action that is not a string, gives none.
TEST(PageReport, TellsTheTrainPagesWordFromEveryOtherMessage) {
  const struct {
    const char* Text;
    pageReport Report;
  } cases[] = {
      {R"({"action":"drawn"})", pageReport::drawn},
      {R"({"action":"resting"})", pageReport::resting},
      {R"({"ACTION":"drawn","extra":[1,2]})", pageReport::drawn},
      {R"({"action":"Drawn"})", pageReport::none},
      {R"({"action":"save","dim":20,"clock":"12"})", pageReport::none},
      {R"({"action":"cancel"})", pageReport::none},
      {R"({"action":7})", pageReport::none},
      {"drawn", pageReport::none},
      {"", pageReport::none},
      {"null", pageReport::none},
  };
  for (const auto& each : cases) EXPECT_EQ(pageReportIn(each.Text), each.Report) << each.Text;
}

// With an error code the reason quotes the code and leaves out the seconds; with an empty code it
// tells how long the wait was. An empty log path drops the sentence about details.
TEST(ViewTexts, TellNoRuntimeFromARuntimeThatMadeNoView) {
  EXPECT_EQ(viewNotMadeLines(viewNotMadeReason("0x800700AA", 15), "C:\\T\\tetsumado.log"),
            "Kiriwa Line Tetsumado could not start its web view.\n"
            "The Microsoft Edge WebView2 Runtime is installed but could not make a view (code 0x800700AA).\n"
            "Start the screen saver again. Details are in C:\\T\\tetsumado.log");
  EXPECT_EQ(viewNotMadeReason("", 15),
            "The Microsoft Edge WebView2 Runtime is installed but had not made a view after 15 seconds.");
  EXPECT_EQ(viewNotMadeShort("0x80004005"), "WebView2 failed: 0x80004005");
  EXPECT_EQ(viewNotMadeShort(""), "WebView2 did not start.");
  EXPECT_EQ(
      viewNotMadeNotice(viewNotMadeReason("0x80004005", 15), ""),
      "Kiriwa Line Tetsumado could not start its web view.\n"
      "The Microsoft Edge WebView2 Runtime is installed but could not make a view (code 0x80004005).\n\n"
      "Start the screen saver again.");
  // These words belong to the texts for an installed runtime that failed, so they must not appear
  // when the runtime is missing.
  EXPECT_EQ(runtimeMissingLines().find("could not"), std::string::npos);
  EXPECT_EQ(pageNotShownLines(pageNotDrawnReason(10)),
            "Kiriwa Line Tetsumado could not show its page.\n"
            "It did not draw within 10 seconds, nor when opened again.");
}

}  // namespace
}  // namespace tetsumado
