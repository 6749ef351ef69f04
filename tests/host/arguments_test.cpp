#include "arguments.h"

#include <gtest/gtest.h>

namespace tetsumado {
namespace {

struct launchCase {
  std::vector<std::string> Args;
  launch Expected;
};

void PrintTo(const launchCase& c, std::ostream* os) {
  *os << "args:";
  for (const auto& a : c.Args) *os << " [" << a << "]";
}

class DecideLaunch : public ::testing::TestWithParam<launchCase> {};

TEST_P(DecideLaunch, PicksModeAndHandle) {
  const launchCase& c = GetParam();
  const launch got = decideLaunch(c.Args);
  EXPECT_EQ(static_cast<int>(got.Mode), static_cast<int>(c.Expected.Mode));
  EXPECT_EQ(got.Handle, c.Expected.Handle);
}

constexpr auto full = launchMode::full;
constexpr auto preview = launchMode::preview;
constexpr auto config = launchMode::config;
constexpr auto none = launchMode::none;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    WindowsForms, DecideLaunch,
    ::testing::Values(
        // the forms Windows uses
        launchCase{{}, {config, 0}},
        launchCase{{"/s"}, {full, 0}},
        launchCase{{"/p", "1234"}, {preview, 1234}},
        launchCase{{"/c:1234"}, {config, 1234}},
        launchCase{{"/c"}, {config, 0}},
        launchCase{{"/a"}, {config, 0}},
        launchCase{{"/a:77"}, {config, 77}},
        // letter case and prefixes
        launchCase{{"/S"}, {full, 0}},
        launchCase{{"-S"}, {full, 0}},
        launchCase{{"S"}, {full, 0}},
        launchCase{{"//s"}, {full, 0}},
        launchCase{{"-/-/s"}, {full, 0}},
        launchCase{{"/s", "99"}, {full, 0}},
        launchCase{{"/screensaver"}, {full, 0}},
        // where the handle comes from
        launchCase{{"/P", "5678"}, {preview, 5678}},
        launchCase{{"/p:5678"}, {preview, 5678}},
        launchCase{{"/p 5678"}, {preview, 5678}},
        launchCase{{"/c 1234"}, {config, 1234}},
        launchCase{{"/c", "1234"}, {config, 1234}},
        launchCase{{"/c:", "1234"}, {config, 1234}},
        launchCase{{"/c:55", "1234"}, {config, 55}},
        launchCase{{"/p5678"}, {none, 0}},
        launchCase{{"/p5678", "42"}, {preview, 42}},
        launchCase{{"/p:x 7"}, {none, 0}},
        // previews that cannot be drawn end at once
        launchCase{{"/p"}, {none, 0}},
        launchCase{{"/p", "0"}, {none, 0}},
        launchCase{{"/p:000"}, {none, 0}},
        launchCase{{"/p", "-5"}, {none, 0}},
        launchCase{{"/p", "0x10"}, {none, 0}},
        launchCase{{"/p", ""}, {none, 0}},
        // handle reading: white space trimmed, leading zeros, full 64-bit range
        launchCase{{"/p", "  0042\t"}, {preview, 42}},
        launchCase{{"/p", "\xC2\xA0" "42" "\xE3\x80\x80"}, {preview, 42}},
        launchCase{{"/p", "18446744073709551615"}, {preview, 18446744073709551615ull}},
        launchCase{{"/p", "18446744073709551616"}, {none, 0}},
        launchCase{{"/p", "+5"}, {none, 0}},
        launchCase{{"/p", "1_000"}, {none, 0}},
        launchCase{{"/p", "4 2"}, {none, 0}},
        // unreadable owners open the dialog without one
        launchCase{{"/c:12ab"}, {config, 0}},
        launchCase{{"/c", "-1"}, {config, 0}},
        // nothing left after the prefix, or an empty first argument
        launchCase{{"/"}, {config, 0}},
        launchCase{{"--", "88"}, {config, 88}},
        launchCase{{"", "1234"}, {config, 1234}},
        launchCase{{"\xC3\x89"}, {config, 0}}));
// clang-format on

// An argument the entry could not read as text keeps its place as unreadableArgument and counts
// as any unknown argument does.
const std::string unreadable{unreadableArgument};

INSTANTIATE_TEST_SUITE_P(UnreadableText, DecideLaunch,
                         ::testing::Values(launchCase{{unreadable}, {config, 0}},
                                           launchCase{{unreadable, "1234"}, {config, 1234}},
                                           launchCase{{"/p", unreadable}, {none, 0}},
                                           launchCase{{"/c", unreadable}, {config, 0}},
                                           launchCase{{"/s", unreadable}, {full, 0}}));

}  // namespace
}  // namespace tetsumado
