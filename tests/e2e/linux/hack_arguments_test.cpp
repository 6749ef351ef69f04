/*
 * Pins down how the command line and XScreenSaver's environment text become a launch decision. One
 * group reads window ids from text, another sorts arguments into help, version, unknown option or
 * run, and the rest check which target and window are chosen and which settings the flags carry.
 * Most tests walk a table of cases and stream the input into the failure message, so a failing row
 * can be told from its neighbours.
 */
#include "hack_arguments.h"

#include <gtest/gtest.h>

namespace tetsumado::gtk {
namespace {

// The first and fourth rows are one id in two spellings: 0x60000E is 6 * 1048576 + 14 = 6291470.
// Surrounding white space is accepted, but a sign, a bare prefix or trailing letters reject the
// whole text instead of yielding the digits read so far.
TEST(XWindowId, ReadsHexadecimalAndDecimal) {
  const struct {
    const char* Text;
    std::optional<std::uint64_t> Id;
  } cases[] = {
      {"0x60000E", 0x60000E}, {"0x60000e", 0x60000E}, {"0X1f", 0x1F},       {"6291470", 6291470},
      {" 42\n", 42},          {"", std::nullopt},     {"0x", std::nullopt}, {"12ab", std::nullopt},
      {"-5", std::nullopt},   {"0xg1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(readXWindowId(c.Text), c.Id) << c.Text;
}

TEST(HackLaunch, WindowsFormsAreNotAHack) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"/s"}, {"/p", "1234"}, {"/c:99"}, {"-s"}, {"s"}}) {
    EXPECT_EQ(decideHack(args, std::nullopt).Target, hackTarget::none) << args[0];
    // XScreenSaver's variable does not turn a Windows form into a hack.
    EXPECT_EQ(decideHack(args, "0x400001").Target, hackTarget::none) << args[0];
  }
  EXPECT_EQ(decideHack({}, std::nullopt).Target, hackTarget::none);
}

TEST(CommandRequest, AnswersHelpVersionAndUnknownTwoDashOptions) {
  const struct {
    std::vector<std::string> Args;
    commandRequest Expected;
  } cases[] = {
      {{"--help"}, commandRequest::help},
      {{"--version"}, commandRequest::version},
      {{"--root", "--help"}, commandRequest::help},
      {{"--frobnicate"}, commandRequest::unknownOption},
      {{"--root", "--fps"}, commandRequest::unknownOption},
      {{"--"}, commandRequest::unknownOption},
      // What the build knows, in either spelling, and every Windows form, runs.
      {{"--root"}, commandRequest::run},
      {{"--window-id=0x42", "--dim", "35", "--clock", "12"}, commandRequest::run},
      {{"-root", "-window-id", "0x42"}, commandRequest::run},
      {{"--window"}, commandRequest::run},
      {{"/s"}, commandRequest::run},
      {{"-s"}, commandRequest::run},
      {{"/c:1234"}, commandRequest::run},
      {{"/p", "1234"}, commandRequest::run},
      {{"--s"}, commandRequest::run},
      {{"--c:99"}, commandRequest::run},
      {{"-help"}, commandRequest::run},  // one dash: a Windows form ('h' opens the dialog)
      {{}, commandRequest::run},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& arg : c.Args) shown += arg + " ";
    EXPECT_EQ(decideRequest(c.Args), c.Expected) << shown;
  }
}

// The rows fix the precedence: an explicit window id beats the environment's (42 over 0x99), and
// -window refuses the environment altogether. With -root an absent or unreadable environment id
// falls back to the root window, while without it the result is a window of the program's own. An
// id of 0 counts as no window.
TEST(HackLaunch, FindsTheWindowToDrawInto) {
  const struct {
    std::vector<std::string> Args;
    std::optional<std::string_view> Environment;
    hackTarget Target;
    std::uint64_t Window;
  } cases[] = {
      {{"-root"}, "0x60000E", hackTarget::window, 0x60000E},
      {{"--root"}, "6291470", hackTarget::window, 6291470},
      {{"-root"}, std::nullopt, hackTarget::root, 0},
      {{"-root"}, "nonsense", hackTarget::root, 0},
      {{}, "0x400001", hackTarget::window, 0x400001},
      {{"-window-id", "0x2a"}, std::nullopt, hackTarget::window, 42},
      {{"--window-id", "42"}, "0x99", hackTarget::window, 42},
      {{"--window-id=0x2a"}, std::nullopt, hackTarget::window, 42},
      {{"-window-id", "0"}, std::nullopt, hackTarget::windowed, 0},
      {{"-window"}, "0x99", hackTarget::windowed, 0},
      {{"-dim", "35"}, std::nullopt, hackTarget::windowed, 0},
      {{"-dim", "35"}, "0x99", hackTarget::window, 0x99},
  };
  for (const auto& c : cases) {
    const hackLaunch got = decideHack(c.Args, c.Environment);
    EXPECT_EQ(got.Target, c.Target) << (c.Args.empty() ? "(none)" : c.Args[0]);
    EXPECT_EQ(got.Window, c.Window) << (c.Args.empty() ? "(none)" : c.Args[0]);
  }
}

// Flags are laid over the saved settings, so dim goes from 10 to 35 and the clock from "24" to
// "12".
TEST(HackLaunch, ReadsTheOptionsOfTheConfigFile) {
  const settings saved{10, "24"};
  const hackLaunch got = decideHack({"-root", "-dim", "35", "-clock", "12"}, "0x10");
  EXPECT_EQ(withFlags(saved, got.Settings).Dim, 35);
  EXPECT_EQ(withFlags(saved, got.Settings).Clock, "12");
  // Texts that do not read leave the saved settings.
  const hackLaunch bad = decideHack({"-root", "-dim", "3x", "-clock", "13"}, "0x10");
  // Comparing the whole struct shows that neither "3x" nor "13" leaves a partial change, such as a
  // dim of 3.
  EXPECT_EQ(withFlags(saved, bad.Settings), saved);
}

}  // namespace
}  // namespace tetsumado::gtk
