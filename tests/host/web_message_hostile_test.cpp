// Web messages are page input: large, malformed or deeply nested text is decided quickly and safely.
#include <gtest/gtest.h>

#include "web_message.h"

namespace tetsumado {
namespace {

// The padding of 1,048,576 bytes stands before the action, so the decoder has to read past it to
// find the save.
TEST(HostileWebMessage, AMegabyteMessageStillSavesWhenItIsASave) {
  const std::string padding(1 << 20, 'x');
  const auto message =
      decodeWebMessage(R"({"pad":")" + padding + R"(","action":"save","dim":35,"clock":"12"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(settingsToSave(*message), (settings{35, "12"}));
}

TEST(HostileWebMessage, AMegabyteOfGarbageDoesNotDecode) {
  EXPECT_EQ(decodeWebMessage(std::string(1 << 20, '{')), std::nullopt);
  EXPECT_EQ(decodeWebMessage(std::string(1 << 20, '\xFF')), std::nullopt);
  EXPECT_EQ(decodeWebMessage(std::string(1 << 20, '\0')), std::nullopt);
}

// The bad bytes are, in turn, one that UTF-8 never uses, a lead byte without its continuation, an
// encoded surrogate and a five-byte form. They spoil the whole message even in a member that
// nobody asks for.
TEST(HostileWebMessage, InvalidUtf8DoesNotDecode) {
  for (const char* text : {"{\"action\":\"sav\xFF\"}", "{\"action\":\"save\",\"x\":\"\xC3\x28\"}",
                           "{\"action\":\"save\",\"x\":\"\xED\xA0\x80\"}", "{\"\xF8\x88\x80\x80\x80\":1}"})
    EXPECT_EQ(decodeWebMessage(text), std::nullopt) << text;
}

// The closed nesting is skipped and the cancel after it is still found; the two texts left
// unclosed give nothing, at the same depth.
TEST(HostileWebMessage, DeepNestingNeitherCrashesNorCounts) {
  const int depth = 200000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  const auto withNesting = decodeWebMessage(R"({"deep":)" + nested + R"(,"action":"cancel"})");
  ASSERT_TRUE(withNesting);
  EXPECT_EQ(withNesting->Action, "cancel");
  EXPECT_EQ(decodeWebMessage(std::string(depth, '[')), std::nullopt);
  EXPECT_EQ(decodeWebMessage(R"({"action":)" + std::string(depth, '{')), std::nullopt);
}

}  // namespace
}  // namespace tetsumado
