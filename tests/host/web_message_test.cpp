/*
 * Checks the two steps that turn JSON text into settings to store. decodeWebMessage makes a
 * webMessage from the text or gives nothing, and settingsToSave takes such a message and gives
 * settings for a save action alone. Both tests compare with literal values and share no state.
 */
#include "web_message.h"

#include <gtest/gtest.h>

namespace tetsumado {
namespace {

// Members that are missing or null leave an empty action, dim 0 and clock "24". Of two equal names
// the later wins, and one known member of the wrong type refuses the whole text.
TEST(DecodeWebMessage, ReadsTheKnownMembersLikeTheSettingsFile) {
  const struct {
    const char* Text;
    std::optional<webMessage> Expected;
  } cases[] = {
      {R"({"action":"save","dim":35,"clock":"12"})", webMessage{"save", {35, "12"}}},
      {"null", webMessage{}},
      {"{}", webMessage{}},
      {" { } ", webMessage{}},
      {R"({"Action":"cancel"})", webMessage{"cancel", {0, "24"}}},
      {R"({"DIM":30,"Clock":"12"})", webMessage{"", {30, "12"}}},
      {"{\"dim\":1,\"di\xE2\x84\xAA\":2}", webMessage{"", {1, "24"}}},  // no Kelvin sign in "dim"
      {"{\"cloc\xE2\x84\xAA\":\"12\"}", webMessage{"", {0, "12"}}},     // the Kelvin sign folds to k
      {R"({"dim":10,"dim":20})", webMessage{"", {20, "24"}}},
      {R"({"dim":null,"clock":null,"action":null})", webMessage{}},
      {R"({"other":[1,{"dim":"x"}],"dim":-3})", webMessage{"", {-3, "24"}}},
      {R"({"dim":9223372036854775807})", webMessage{"", {INT64_MAX, "24"}}},
      {R"({"dim":-0})", webMessage{"", {0, "24"}}},
      {R"({"dim":12.5})", std::nullopt},
      {R"({"dim":1e2})", std::nullopt},
      {R"({"dim":12.0})", std::nullopt},
      {R"({"dim":"35"})", std::nullopt},
      {R"({"dim":9223372036854775808})", std::nullopt},
      {R"({"dim":true})", std::nullopt},
      {R"({"dim":{}})", std::nullopt},
      {R"({"clock":12})", std::nullopt},
      {R"({"action":["save"]})", std::nullopt},
      {R"({"action":"save"} x)", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
      {"[]", std::nullopt},
      {"42", std::nullopt},
      {R"("save")", std::nullopt},
      {"true", std::nullopt},
      {"", std::nullopt},
      {"{", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeWebMessage(c.Text), c.Expected) << c.Text;
}

TEST(SettingsToSave, OnlyForExactlySaveAndCleaned) {
  // Values are brought into range on the way: dim 95 becomes 80, -4 becomes 0, and the clock "11"
  // becomes "24".
  EXPECT_EQ(settingsToSave({"save", {95, "11"}}), (settings{80, "24"}));
  EXPECT_EQ(settingsToSave({"save", {-4, "12"}}), (settings{0, "12"}));
  // Member names fold case when decoded, but the action's value does not.
  EXPECT_EQ(settingsToSave({"SAVE", {10, "12"}}), std::nullopt);
  EXPECT_EQ(settingsToSave({"", {10, "12"}}), std::nullopt);
}

}  // namespace
}  // namespace tetsumado
