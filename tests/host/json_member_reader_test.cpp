/*
 * Checks a JSON reader that fills a settings value and named texts from the top-level members of
 * one object. Each call reports whether the text is well formed, an object or null, and writes the
 * known members into targets that the caller has already filled. A member that is missing, null or
 * skipped therefore leaves its target as it was. The tests start from values that differ from
 * those in the texts, so an unwanted write shows. The caller chooses whether a known member of the
 * wrong type is skipped or fails the whole text.
 */
#include "json_member_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tetsumado {
namespace {

// What one reading leaves behind: the report, the settings and the action text, so a test can
// check all three.
struct readOutcome {
  jsonObjectReading Reading;
  settings Value;
  std::string Action;
};

// The reader as the settings page's message uses it: the table's members and one text of its own.
readOutcome readWithAction(std::string_view text, wrongTypeMember wrongType, settings start = {}) {
  // "unread" marks an action that was never written. It tells a missing member apart from one that
  // was read as an empty text.
  readOutcome out{{}, start, "unread"};
  // Pairs a member name with the string that receives it. The reader writes through the pointer,
  // so out must outlive the call.
  const std::pair<std::string_view, std::string*> texts[] = {{"action", &out.Action}};
  out.Reading = readJsonObject(text, out.Value, texts, wrongType);
  return out;
}

TEST(ReadJsonObject, SaysWhetherTheTextIsOneObjectOrNull) {
  const struct {
    const char* Text;
    bool WellFormed, IsObject, IsNull;
  } cases[] = {
      {"{}", true, true, false},      {" {\"dim\": 3}\n", true, true, false},
      {"null", true, false, true},    {" null ", true, false, true},
      {"[]", true, false, false},     {"42", true, false, false},
      {"\"x\"", true, false, false},  {"true", true, false, false},
      {"[null]", true, false, false},
  };
  for (const auto& c : cases) {
    const jsonObjectReading reading = readWithAction(c.Text, wrongTypeMember::fail).Reading;
    EXPECT_EQ(reading.WellFormed, c.WellFormed) << c.Text;
    EXPECT_EQ(reading.IsObject, c.IsObject) << c.Text;
    EXPECT_EQ(reading.IsNull, c.IsNull) << c.Text;
  }
  // Only an object's own members are taken, never those of objects inside another text.
  for (const char* notAnObject :
       {R"([{"dim":1},5])", R"([{"action":"x"},"save"])", R"([[{"clock":"12"}],"12"])"}) {
    // In each of these texts a plain value follows a nested object or array. A reader that kept
    // the inner member's name after the object closed would take that value as its own.
    const readOutcome out = readWithAction(notAnObject, wrongTypeMember::skip, {7, "24"});
    EXPECT_TRUE(out.Reading.WellFormed && !out.Reading.IsObject) << notAnObject;
    EXPECT_EQ(out.Value, (settings{7, "24"})) << notAnObject;
    EXPECT_EQ(out.Action, "unread") << notAnObject;
  }
  // Covers cut-off texts, anything after the object's end, a trailing comma, a byte order mark and
  // comments. None of them is strict JSON.
  for (const char* malformed : {"", "{", "{}}", "{} {}", "nul", "{\"dim\":1,}", "\xEF\xBB\xBF{}", "{/**/}"}) {
    EXPECT_FALSE(readWithAction(malformed, wrongTypeMember::skip).Reading.WellFormed) << malformed;
  }
}

// The reader only reads: holding values to their limits is the caller's business.
TEST(ReadJsonObject, TakesTheTopLevelMembersItKnowsAsTheyStand) {
  // Names match without regard to case, but only whole: "dim " and "actions" are unknown. When a
  // name repeats, the last value wins, so 10, 20, 30 gives 30. A null leaves the start value, and
  // -3 or 95 come through unchanged.
  const struct {
    const char* Text;
    settings Value;
    const char* Action;
  } cases[] = {
      {R"({"dim":95,"clock":"11","action":"save"})", {95, "11"}, "save"},
      {R"({"DIM":-3,"Clock":"12","ACTION":"x"})", {-3, "12"}, "x"},
      {"{\"cloc\xE2\x84\xAA\":\"12\"}", {7, "12"}, "unread"},  // the Kelvin sign folds to k
      {R"({"dim":10,"Dim":20,"dim":30})", {30, "24"}, "unread"},
      {R"({"dim":null,"clock":null,"action":null})", {7, "24"}, "unread"},
      {R"({"x":{"dim":1,"action":"save"},"y":[{"clock":"12"}]})", {7, "24"}, "unread"},
      {R"({"dim ":1,"actions":"save","clocks":"12"})", {7, "24"}, "unread"},
      {R"({"action":"","dim":0})", {0, "24"}, ""},
  };
  for (const auto& c : cases) {
    const readOutcome out = readWithAction(c.Text, wrongTypeMember::fail, {7, "24"});
    EXPECT_TRUE(out.Reading.WellFormed) << c.Text;
    EXPECT_EQ(out.Value, c.Value) << c.Text;
    EXPECT_EQ(out.Action, c.Action) << c.Text;
  }
}

TEST(ReadJsonObject, AKnownMemberOfTheWrongTypeIsSkippedOrFailsTheText) {
  // dim takes only whole numbers written as such: 1e1 is refused although it equals 10, and
  // 9223372036854775808 is one more than a signed 64-bit number can hold.
  for (const char* text :
       {R"({"dim":"30","clock":"12"})", R"({"dim":1.5,"clock":"12"})", R"({"dim":1e1,"clock":"12"})",
        R"({"dim":9223372036854775808,"clock":"12"})", R"({"dim":true,"clock":"12"})",
        R"({"dim":[1],"clock":"12"})", R"({"dim":{},"clock":"12"})", R"({"clock":"12","action":1})",
        R"({"clock":"12","action":{"a":"save"}})", R"({"clock":12,"dim":5})"}) {
    const readOutcome skipped = readWithAction(text, wrongTypeMember::skip, {7, "24"});
    EXPECT_TRUE(skipped.Reading.WellFormed) << text;
    EXPECT_TRUE(skipped.Reading.IsObject) << text;
    EXPECT_EQ(skipped.Action, "unread") << text;
    // One text has the clock wrong and dim right, so there dim becomes 5 and the clock stays "24".
    // In all the others the clock is right and becomes "12", while dim stays 7. Skipping one
    // member must not lose its neighbours.
    const bool clockWrong = std::string_view(text).find("\"clock\":12") != std::string_view::npos;
    const settings kept = clockWrong ? settings{5, "24"} : settings{7, "12"};
    EXPECT_EQ(skipped.Value, kept) << text;

    // With fail, a wrong type is reported as not well formed, even though the text is valid JSON.
    // Callers can't tell the two apart.
    EXPECT_FALSE(readWithAction(text, wrongTypeMember::fail).Reading.WellFormed) << text;
  }
  // Unknown members may hold anything.
  EXPECT_TRUE(
      readWithAction(R"({"other":[1.5,true,{"dim":"x"}]})", wrongTypeMember::fail).Reading.WellFormed);
}

TEST(ReadJsonObject, ReadsDeepAndLargeTextsWithoutRecursion) {
  // 200,000 nested arrays would overflow the stack if each level took a call. The dim after them
  // shows that the reader finds its way back to the top level.
  const std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + ",\"dim\":30}";
  const readOutcome nested = readWithAction(deep, wrongTypeMember::fail);
  EXPECT_TRUE(nested.Reading.WellFormed);
  EXPECT_EQ(nested.Value.Dim, 30);
  // About 1 MiB of padding comes before the action, so a reader with a small fixed buffer would
  // miss it.
  const std::string padded = R"({"pad":")" + std::string(1 << 20, 'x') + R"(","action":"save"})";
  EXPECT_EQ(readWithAction(padded, wrongTypeMember::fail).Action, "save");
  // Already wrong at the second brace, since a member name must follow the first. The length makes
  // sure that bad input can't cause deep recursion either.
  EXPECT_FALSE(readWithAction(std::string(200000, '{'), wrongTypeMember::skip).Reading.WellFormed);
}

}  // namespace
}  // namespace tetsumado
