/*
 * Holds the settings record to its rules on each way in and out: the JSON file, texts from queries
 * and flags, the query handed to pages and the bytes saved. settingsTable describes each setting's
 * field, names, default and range or choices, and several cases loop over it, so a new row is
 * checked without a new case. Values out of range are brought back by clean, which some cases call
 * themselves and others rely on the tested function to have applied.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "user_texts.h"

namespace tetsumado {
namespace {

// Name becomes part of the test's name, so it may hold only letters, digits and underscores.
// Content is a std::string because one case has a zero byte inside it.
struct decodeCase {
  const char* Name;
  std::string Content;
  settings Expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// decodeCase. Without it a failure would print the raw bytes of the record.
void PrintTo(const decodeCase& c, std::ostream* os) {
  *os << c.Name;
}

class DecodeSettings : public ::testing::TestWithParam<decodeCase> {};

// Only dim and clock are compared, so a row says nothing about the idle start. Decoding never
// reports an error: a member of the wrong type leaves its field as it was, which is why a dim of
// 30 followed by a dim of "x" stays 30, while text that is not well formed leaves both defaults.
TEST_P(DecodeSettings, FollowsTheReadingRules) {
  const auto& c = GetParam();
  const settings got = decodeSettings(c.Content);
  EXPECT_EQ(got.Dim, c.Expected.Dim);
  EXPECT_EQ(got.Clock, c.Expected.Clock);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeSettings,
    ::testing::Values(
        decodeCase{"saved_form", "{\n  \"dim\": 20,\n  \"clock\": \"12\"\n}", {20, "12"}},
        decodeCase{"empty_object", "{}", {0, "24"}},
        decodeCase{"empty_file", "", {0, "24"}},
        // cleaning after reading
        decodeCase{"dim_above_80", R"({"dim":95})", {80, "24"}},
        decodeCase{"dim_negative", R"({"dim":-3})", {0, "24"}},
        decodeCase{"clock_12h_text", R"({"clock":"12h"})", {0, "24"}},
        decodeCase{"clock_number", R"({"clock":12})", {0, "24"}},
        decodeCase{"dim_int64_max", R"({"dim":9223372036854775807})", {80, "24"}},
        decodeCase{"dim_int64_min", R"({"dim":-9223372036854775808})", {0, "24"}},
        // a wrongly typed member leaves only its own field
        decodeCase{"dim_fraction_clock_kept", R"({"dim":12.5,"clock":"12"})", {0, "12"}},
        decodeCase{"dim_exponent", R"({"dim":1e2,"clock":"12"})", {0, "12"}},
        decodeCase{"dim_whole_float", R"({"dim":30.0})", {0, "24"}},
        decodeCase{"dim_past_int64", R"({"dim":9223372036854775808,"clock":"12"})", {0, "12"}},
        decodeCase{"dim_past_uint64", R"({"dim":99999999999999999999})", {0, "24"}},
        decodeCase{"dim_text", R"({"dim":"30","clock":"12"})", {0, "12"}},
        decodeCase{"dim_null", R"({"dim":null})", {0, "24"}},
        decodeCase{"dim_bool", R"({"dim":true})", {0, "24"}},
        decodeCase{"dim_object", R"({"dim":{"dim":40},"clock":"12"})", {0, "12"}},
        decodeCase{"dim_array", R"({"dim":[40]})", {0, "24"}},
        decodeCase{"clock_escaped", R"({"clock":"\u0031\u0032"})", {0, "12"}},
        decodeCase{"wrong_type_keeps_earlier", R"({"dim":30,"dim":"x"})", {30, "24"}},
        // keys: exact or any letter case; the last one in the document counts
        decodeCase{"upper_case_key", R"({"DIM":30})", {30, "24"}},
        decodeCase{"mixed_case_clock", R"({"ClOcK":"12"})", {0, "12"}},
        decodeCase{"kelvin_sign_folds_to_k", "{\"cloc\xE2\x84\xAA\":\"12\"}", {0, "12"}},
        decodeCase{"last_repeat_wins", R"({"dim":10,"dim":40})", {40, "24"}},
        decodeCase{"last_repeat_wins_any_case", R"({"dim":10,"Dim":40})", {40, "24"}},
        decodeCase{"exact_then_folded", R"({"DIM":10,"dim":40,"dIm":50})", {50, "24"}},
        decodeCase{"near_miss_keys_ignored", R"({"dim ":30,"dimm":30,"clocks":"12"})", {0, "24"}},
        decodeCase{"nested_keys_ignored", R"({"x":{"dim":30,"clock":"12"}})", {0, "24"}},
        decodeCase{"unknown_keys_ignored", R"({"a":[1,{"b":2}],"dim":25})", {25, "24"}},
        // not one well-formed object: nothing is taken
        decodeCase{"byte_order_mark", "\xEF\xBB\xBF{\"dim\":30}", {0, "24"}},
        decodeCase{"not_json", "dim=30", {0, "24"}},
        decodeCase{"truncated", R"({"dim":30,"clock":"12")", {0, "24"}},
        decodeCase{"trailing_garbage", R"({"dim":30} x)", {0, "24"}},
        decodeCase{"two_texts", R"({"dim":30}{"dim":40})", {0, "24"}},
        decodeCase{"comment", "{\"dim\":30 /* c */}", {0, "24"}},
        decodeCase{"array", R"([{"dim":30}])", {0, "24"}},
        decodeCase{"number", "30", {0, "24"}},
        decodeCase{"null", "null", {0, "24"}},
        decodeCase{"binary", std::string("\x00\xFF\x10{\"dim\":30}", 14), {0, "24"}},
        decodeCase{"invalid_utf8_in_string", "{\"clock\":\"12\xFF\",\"dim\":30}", {0, "24"}},
        decodeCase{"white_space_around", " \n\t{\"dim\" : 30}\r\n ", {30, "24"}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

TEST(DecodeSettings, SurvivesDeepNestingWithoutRecursion) {
  // A parser that called itself for each bracket could run out of stack at this depth. The dim
  // after the nesting shows that reading goes on to the end.
  const std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"dim\":30}";
  EXPECT_EQ(decodeSettings(deep).Dim, 30);
  // The brackets are never closed, so the text is not well formed and dim keeps its default.
  EXPECT_EQ(decodeSettings("{\"x\":" + std::string(200000, '[')).Dim, 0);
}

// The limits themselves are kept: 80 stays and 81 becomes 80. A clock that is not exactly a known
// choice falls back to 24, even "12 " with its trailing blank.
TEST(SettingsClean, ClampsDimAndNormalisesClock) {
  struct row {
    settings In, Out;
  };
  const row rows[] = {{{-1, "12"}, {0, "12"}},      {{0, "24"}, {0, "24"}},
                      {{80, "x"}, {80, "24"}},      {{81, "12 "}, {80, "24"}},
                      {{INT64_MIN, ""}, {0, "24"}}, {{INT64_MAX, "12"}, {80, "12"}}};
  // Each row is copied because clean changes the record in place and the table is const.
  for (auto r : rows) {
    r.In.clean();
    EXPECT_EQ(r.In, r.Out);
  }
}

// A setting at its default is left out, so the default record gives an empty query.
TEST(SettingsQuery, CarriesOnlyWhatIsNotDefault) {
  EXPECT_TRUE((settings{0, "24"}.query().empty()));
  EXPECT_EQ((settings{20, "24"}.query()), (queryValues{{"dim", {"20"}}}));
  EXPECT_EQ((settings{0, "12"}.query()), (queryValues{{"clock", {"12"}}}));
  EXPECT_EQ((settings{5, "12"}.query()), (queryValues{{"clock", {"12"}}, {"dim", {"5"}}}));
}

// The flag adds only the rows entry; an idle start that is not 0 is carried either way, as the
// first query shows. The loop ties the count of one added row to the table, where only idle may be
// marked for the Linux dialog.
TEST(DialogRows, TheLinuxDialogAddsItsRowsAndNamesThemInTheQuery) {
  EXPECT_EQ(addedDialogRows(false), 0u);
  EXPECT_EQ(addedDialogRows(true), 1u);  // the idle start
  EXPECT_EQ(dialogRowHeight(), 69u);
  EXPECT_EQ(dialogQuery({20, "24", 5}, false), (queryValues{{"dim", {"20"}}, {"idle", {"5"}}}));
  EXPECT_EQ(dialogQuery({0, "24", 0}, true), (queryValues{{"rows", {"linux"}}}));
  EXPECT_EQ(dialogQuery({0, "12", 0}, true), (queryValues{{"clock", {"12"}}, {"rows", {"linux"}}}));
  for (const settingRow& row : settingsTable()) EXPECT_EQ(row.LinuxDialogOnly, row.Name == "idle") << row.Name;
}

// The record is cleaned before it is written: -7 becomes 0, 300 becomes 80 and 121 becomes 120.
// The clock text with a quote mark is replaced by 24, so it never reaches the file. Unlike the
// query, the file also holds settings at their defaults.
TEST(SettingsFileBytes, IsTheExactSavedForm) {
  EXPECT_EQ(settingsFileBytes({20, "12"}), "{\n  \"dim\": 20,\n  \"clock\": \"12\",\n  \"idleStart\": 0\n}");
  EXPECT_EQ(settingsFileBytes({0, "24"}), "{\n  \"dim\": 0,\n  \"clock\": \"24\",\n  \"idleStart\": 0\n}");
  EXPECT_EQ(settingsFileBytes({-7, "weird\"text"}), "{\n  \"dim\": 0,\n  \"clock\": \"24\",\n  \"idleStart\": 0\n}");
  EXPECT_EQ(settingsFileBytes({300, "12"}), "{\n  \"dim\": 80,\n  \"clock\": \"12\",\n  \"idleStart\": 0\n}");
  EXPECT_EQ(settingsFileBytes({0, "24", 15}), "{\n  \"dim\": 0,\n  \"clock\": \"24\",\n  \"idleStart\": 15\n}");
  EXPECT_EQ(settingsFileBytes({0, "24", 121}), "{\n  \"dim\": 0,\n  \"clock\": \"24\",\n  \"idleStart\": 120\n}");
}

// Only values already in range can come back unchanged, so the records here use the limits 80 and
// 120 and nothing beyond them.
TEST(SettingsFileBytes, ReadsBackAsTheSameRecord) {
  for (const settings& s : {settings{0, "24"}, settings{80, "12"}, settings{37, "24"}, settings{0, "24", 120}})
    EXPECT_EQ(decodeSettings(settingsFileBytes(s)), s);
}

TEST(SettingsTable, EveryRowHasItsFieldAndTheRecordItsDefaults) {
  const settings defaults;
  // A field listed in settingFields without a row in the table, or the reverse, makes the sizes
  // differ.
  ASSERT_EQ(settingsTable().size(), std::size(settingFields));
  for (const settingRow& row : settingsTable()) {
    EXPECT_FALSE(row.File.empty() || row.Query.empty() || row.Flag.empty()) << row.Name;
    // Field holds one of two kinds of member pointer, for a number or for a text. get_if gives a
    // pointer to the member pointer, so defaults.**number first takes the member pointer and then
    // reads that member of the record.
    if (const auto* number = std::get_if<std::int64_t settings::*>(&row.Field)) {
      EXPECT_LE(row.Min, row.Default) << row.Name;
      EXPECT_LE(row.Default, row.Max) << row.Name;
      EXPECT_EQ(defaults.**number, row.Default) << row.Name;
    } else {
      // A text setting has no separate default here: its first choice must be the record's initial
      // value.
      EXPECT_EQ(defaults.*std::get<std::string settings::*>(row.Field), row.Choices.front()) << row.Name;
    }
  }
}

// The usage text is written by hand: a row added or changed in the table must show there too,
// on the flag's own line of the options list.
TEST(SettingsTable, TheUsageTextNamesEveryFlagWithItsValues) {
  std::istringstream usage(linuxUsage());
  std::map<std::string, std::string> optionLines;  // flag to its line
  for (std::string line; std::getline(usage, line);) {
    // The name starts at index 4, after two blanks and two dashes, and ends before the next blank.
    // For a line starting "  --dim " that blank is at 7, so 7 - 4 = 3 characters are taken.
    if (line.rfind("  --", 0) == 0) optionLines[line.substr(4, line.find(' ', 4) - 4)] = line;
  }
  for (const settingRow& row : settingsTable()) {
    // This stops the test before the lookups below, where operator[] would quietly add an empty
    // line for a missing flag.
    ASSERT_TRUE(optionLines.count(row.Flag)) << "--" << row.Flag;
    std::istringstream words(optionLines[row.Flag]);
    std::string flag, value;
    words >> flag >> value;
    if (std::holds_alternative<std::int64_t settings::*>(row.Field)) {
      // The range must be written in this exact form, for example "(0 to 80)" for dim.
      EXPECT_NE(
          optionLines[row.Flag].find("(" + std::to_string(row.Min) + " to " + std::to_string(row.Max) + ")"),
          std::string::npos)
          << optionLines[row.Flag];
    } else {
      // The word after the flag lists the choices with bars between them, so 12|24 gives two. Sets
      // are compared, so their order in the usage text is free.
      std::set<std::string> named;
      std::istringstream choices(value);
      for (std::string choice; std::getline(choices, choice, '|');) named.insert(choice);
      EXPECT_EQ(named, std::set<std::string>(row.Choices.begin(), row.Choices.end()))
          << optionLines[row.Flag];
    }
  }
}

// The same texts the pages' test reads (tests/pages/setting-texts.test.js): the host must make of
// a text what both pages make of it, holding a number as a whole.
TEST(SettingTexts, ReadAsBothPagesReadThem) {
  std::ifstream file(TETSUMADO_SOURCE_DIR "/tests/host/setting_texts.json", std::ios::binary);
  ASSERT_TRUE(file) << "the table of texts";
  const auto table = nlohmann::json::parse(file);
  for (const auto& c : table.at("cases")) {
    settings read;
    // Rows are the outer loop, so pairs whose key belongs to no row are passed over.
    for (const settingRow& row : settingsTable()) {
      // A key counts with its first value, as in a page's query.
      for (const auto& pair : c.at("values")) {
        if (pair.at(0) != row.Query) continue;
        setFromText(read, row, pair.at(1).get<std::string>());
        break;
      }
    }
    // Setting a text may leave a number out of range; it has to be cleaned before it is compared
    // with what the pages hold.
    read.clean();
    const auto& want = c.at("want");
    for (const settingRow& row : settingsTable()) {
      const auto where = c.at("values").dump() + ", " + row.Name;
      if (const auto* number = std::get_if<std::int64_t settings::*>(&row.Field)) {
        // A setting missing from want is expected at its default.
        const double page = want.contains(row.Name) ? want.at(row.Name).get<double>() : double(row.Default);
        // A page may hold a fraction where the record holds a whole number. Halves round up, so
        // 12.5 is expected as 13.
        EXPECT_EQ(read.**number, std::floor(page + 0.5)) << where;
      } else {
        const auto text = std::get<std::string settings::*>(row.Field);
        EXPECT_EQ(read.*text, want.value(row.Name, row.Choices.front())) << where;
      }
    }
  }
}

// A text that cannot be read is skipped, not taken as a reset: after 30 the text 3x leaves 30, and
// 13 is no clock, so 24 stands. A lone empty text leaves the saved value. Numbers are rounded and
// then limited, so 12.5 gives 13 and 95 gives 80, whereas a fraction in the settings file is not
// taken at all.
TEST(WithFlags, TheLastReadableTextOfAFlagCounts) {
  const settings saved{10, "12"};
  EXPECT_EQ(withFlags(saved, {}), saved);
  EXPECT_EQ(withFlags(saved, {{"dim", {"30", "3x"}}, {"clock", {"24", "13"}}}), (settings{30, "24"}));
  EXPECT_EQ(withFlags(saved, {{"dim", {"95"}}}), (settings{80, "12"}));
  EXPECT_EQ(withFlags(saved, {{"dim", {"12.5"}}}), (settings{13, "12"}));
  EXPECT_EQ(withFlags(saved, {{"dim", {""}}, {"clock", {""}}}), saved);
  EXPECT_EQ(withFlags(saved, {{"Dim", {"30"}}}), saved) << "flags are spelled exactly";
}

}  // namespace
}  // namespace tetsumado
