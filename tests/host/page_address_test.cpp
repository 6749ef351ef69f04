/*
 * Pins down the address text a page is opened with. A map of keys to value lists becomes the
 * query, and fileURL puts it behind the escaped path. Its last argument picks Windows or POSIX
 * path rules. The cases compare whole strings, so a change in key order or escaping shows up here.
 */
#include "page_address.h"

#include <gtest/gtest.h>

namespace tetsumado {
namespace {

TEST(FileURL, BuildsTheShowAddressFromAWindowsPath) {
  const queryValues values{
      {"cars", {"2"}}, {"carset", {"1,5"}}, {"dim", {"20"}}, {"clock", {"12"}}, {"seat", {"0"}}};
  EXPECT_EQ(fileURL(R"(C:\Users\user 1\AppData\Local\TetsumadoSaver\tetsumado.html)", values, true),
            "file:///C:/Users/user%201/AppData/Local/TetsumadoSaver/tetsumado.html"
            "?cars=2&carset=1%2C5&clock=12&dim=20&seat=0");
}

// Both car entries come from the list {5, 8}: its length gives cars=2, replacing the 9 passed in,
// and its numbers give carset. An empty list is written as empty text.
TEST(WithCars, HandsThePageItsPanelsBesideTheSettings) {
  const queryValues values = withCars({{"dim", {"20"}}, {"cars", {"9"}}}, {{0, 0, 3840, 1080}, {5, 8}, 3});
  EXPECT_EQ(encodeQuery(values), "cars=2&carset=5%2C8&dim=20&seat=3");
  EXPECT_EQ(carNumbers({1, 6, 11}), "1,6,11");
  EXPECT_EQ(carNumbers({}), "");
}

// Characters that would end the path, such as ? and #, must be escaped. Each byte of a UTF-8
// character is escaped by itself, so C3 A9 becomes %C3%A9.
TEST(FileURL, EscapesThePathByteByByte) {
  struct row {
    const char* Path;
    const char* Url;
  };
  const row rows[] = {
      {R"(C:\a\b.html)", "file:///C:/a/b.html"},
      {"C:\\Jos\xC3\xA9\\x.html", "file:///C:/Jos%C3%A9/x.html"},
      {R"(C:\q?\h#\p%\x.html)", "file:///C:/q%3F/h%23/p%25/x.html"},
      {R"(C:\keep-_.~$&+,:;=@\x.html)", "file:///C:/keep-_.~$&+,:;=@/x.html"},
      {R"(C:\[a]{b}'"!*()\x.html)", "file:///C:/%5Ba%5D%7Bb%7D%27%22%21%2A%28%29/x.html"},
  };
  for (const auto& r : rows) EXPECT_EQ(fileURL(r.Path, {}, true), r.Url) << r.Path;
}

// A data folder on a share: the server is the address's host, as Chromium spells it, so that the
// runtime's address for the page is ours.
TEST(FileURL, MakesAShareTheHost) {
  struct row {
    const char* Path;
    const char* Url;
  };
  const row rows[] = {
      {R"(\\server\share\TetsumadoSaver\settings.html)", "file://server/share/TetsumadoSaver/settings.html"},
      {R"(\\FileServer.Example\Home$\Jo Ann\x.html)", "file://fileserver.example/Home$/Jo%20Ann/x.html"},
      {"//server/share/x.html", "file://server/share/x.html"},
      {R"(\\server)", "file://server/"},
  };
  for (const auto& r : rows) EXPECT_EQ(fileURL(r.Path, {}, true), r.Url) << r.Path;
  // Elsewhere two slashes are just a path that starts at the root.
  EXPECT_EQ(fileURL("//server/share/x.html", {}, false), "file:////server/share/x.html");
}

// A backslash is an ordinary file name character here, so it is escaped instead of becoming a
// slash.
TEST(FileURL, KeepsAPosixPathAndItsBackslashes) {
  EXPECT_EQ(fileURL("/home/u/.local/share/TetsumadoSaver/settings.html", {}, false),
            "file:///home/u/.local/share/TetsumadoSaver/settings.html");
  EXPECT_EQ(fileURL("/tmp/a\\b/x.html", {}, false), "file:///tmp/a%5Cb/x.html");
}

TEST(FileURL, HasNoQuestionMarkWithoutQuery) {
  EXPECT_EQ(fileURL(R"(C:\d\settings.html)", settings{}.query(), true), "file:///C:/d/settings.html");
}

// Byte order puts B (0x42) before a (0x61). The two values of b stay as 2, then 1.
TEST(EncodeQuery, OrdersKeysByBytesAndKeepsValueOrder) {
  const queryValues values{{"b", {"2", "1"}}, {"B", {"x"}}, {"a b", {"c&d=e"}}, {"k", {"\xE9\x9C\xA7 ~"}}};
  EXPECT_EQ(encodeQuery(values), "B=x&a+b=c%26d%3De&b=2&b=1&k=%E9%9C%A7+~");
}

}  // namespace
}  // namespace tetsumado
