/*
 * Compares the pages built into the program with the built page files on disk, so that an embedded
 * copy that is outdated or altered fails.
 */
#include "embedded_pages.h"

#include <gtest/gtest.h>

#include "data_folder.h"

namespace tetsumado {
namespace {

TEST(EmbeddedPages, AreTheBuiltPagesByteForByte) {
  const auto train = readWholeFile(TETSUMADO_PAGES_DIR "/tetsumado.html", 64 << 20);
  const auto settings = readWholeFile(TETSUMADO_PAGES_DIR "/settings.html", 64 << 20);
  // Both reads must succeed before the optionals are dereferenced below.
  ASSERT_TRUE(train && settings);
  EXPECT_GT(train->size(), 0u);
  // EXPECT_TRUE around == keeps a mismatch from printing two whole pages, as EXPECT_EQ would.
  EXPECT_TRUE(trainPageBytes() == *train);
  EXPECT_TRUE(settingsPageBytes() == *settings);
}

}  // namespace
}  // namespace tetsumado
