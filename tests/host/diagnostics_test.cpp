// The log, the pages' fallback places and the texts users read: plain logic over the file system,
// run natively and under Wine (Windows paths and appends).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "data_folder.h"
#include "event_log.h"
#include "page_address.h"
#include "page_store.h"
#include "storage.h"
#include "user_texts.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tetsumado {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, so line ends and sizes compare alike on
// Windows. A file that cannot be opened gives an empty string, not an error.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Splits at '\n' alone and drops it. Text after the last line end is kept but marked, so a
// half-written line can't pass for a whole one: "a\nb" gives "a" and "b (no line end)".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start) + " (no line end)");
  return lines;
}

// Gives each test a new folder with a random number in its name, so that tests running at the same
// time don't share files. The log and page suites are aliases of this fixture.
class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device device;
    Folder = fs::temp_directory_path() / ("tetsumado-diagnostics-" + std::to_string(device()));
    fs::create_directories(Folder);
  }
  void TearDown() override {
    // The overload with an error code keeps a failed removal, such as a file still open on
    // Windows, from throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }
  fs::path Folder;
};

using Log = Scratch;

TEST(LogLine, HoldsTimeProcessModeAndOneEventOnOneLine) {
  EXPECT_EQ(logLine("2026-12-15 13:30:01", 4242, "show", "monitor 0,0-1920,1080 cars 1 seat 0"),
            "2026-12-15 13:30:01 pid 4242 show: monitor 0,0-1920,1080 cars 1 seat 0\n");
  // Each line-end character becomes one space, so "\n" leaves one space and "\r\n" leaves two.
  // This keeps one event on one line, which readers of the log can split on.
  EXPECT_EQ(logLine("t", 1, "settings", "two\nlines\r\nhere"), "t pid 1 settings: two lines  here\n");
}

TEST_F(Log, MovesAFullFileAsideAndStartsAFreshOne) {
  const fs::path file = Folder / "tetsumado.log";
  const std::string line = std::string(99, 'x') + "\n";
  // 100-byte lines against a 1,000-byte limit: ten fit, the eleventh starts a fresh file.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(appendLogLine(systemStorage(), file, line, 1000));
  // After nine lines the file has 900 bytes, so the tenth still goes in and brings it to exactly
  // 1,000.
  EXPECT_EQ(fs::file_size(file), 1000u);
  EXPECT_FALSE(fs::exists(Folder / "tetsumado.log.1"));
  // The file already holds 1,000 bytes, which reaches the limit, so it is moved to .1 before this
  // line is written.
  ASSERT_TRUE(appendLogLine(systemStorage(), file, "fresh\n", 1000));
  EXPECT_EQ(readAll(file), "fresh\n");
  EXPECT_EQ(fs::file_size(Folder / "tetsumado.log.1"), 1000u);
  // One old generation only: the next move replaces it.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(appendLogLine(systemStorage(), file, line, 1000));
  // What counts is the size before the append, not the size it would reach. "fresh\n" and nine
  // lines make 906 bytes, still under 1,000, so the tenth line is added and the file ends at
  // 1,006. Only this next append moves it aside.
  ASSERT_TRUE(appendLogLine(systemStorage(), file, "third\n", 1000));
  EXPECT_EQ(readAll(file), "third\n");
  // The old file is "fresh\n" and ten lines: nine from the lambda and one added after it. The
  // 1,000 bytes moved aside earlier must be gone.
  EXPECT_EQ(
      readAll(Folder / "tetsumado.log.1"), "fresh\n" + [&] {
        std::string ten;
        for (int i = 0; i < 9; ++i) ten += line;
        return ten;
      }() + line);
  EXPECT_EQ(logRotateBytes, 256u * 1024u);
}

// Four threads append 300 lines each to the same file without a lock of their own, so keeping
// lines whole is up to appendLogLine. Each thread writes its own letter, which makes a mixed line
// visible.
TEST_F(Log, WritersAtOnceNeverMixTheirLines) {
  const fs::path file = Folder / "tetsumado.log";
  constexpr int writers = 4, each = 300;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w)
    threads.emplace_back([&, w] {
      for (int i = 0; i < each; ++i)
        appendLogLine(
            systemStorage(), file,
            logLine("t", std::uint64_t(w), "show", std::string(200, char('a' + w)) + std::to_string(i)),
            std::uintmax_t{1} << 30);  // no move to .1 while they write
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const std::string& line : linesOf(readAll(file))) {
    // Each line is exactly one writer's: its 200 letters, then its number, then nothing else.
    const std::string payload = line.substr(line.find(": ") + 2);
    // The first character that differs from the leading letter must be at index 200, where the
    // number starts. Another writer's text inside the letters would move that index.
    EXPECT_EQ(payload.find_first_not_of(payload[0]), 200u) << line;
    // From index 200 on, only digits may follow. The mark that linesOf puts on an unfinished line
    // fails here too.
    EXPECT_EQ(payload.find_first_not_of("0123456789", 200), std::string::npos) << line;
    seen.insert(line);
  }
  // Letter and number together make each line unique, so a lost line leaves fewer than 4 × 300 =
  // 1,200 entries in the set.
  EXPECT_EQ(seen.size(), std::size_t(writers * each));
}

// Uses the log through its free functions, whose state lasts from startLog to stopLog. A first log
// in a missing folder must fail quietly, and a second startLog must then work as if nothing had
// happened.
TEST_F(Log, AFileThatCannotBeWrittenChangesNothingElse) {
  startLog(Folder / "no such folder" / "tetsumado.log", "show", systemStorage());
  EXPECT_NO_THROW(logEvent("nobody reads this"));
  // Logging must not create the missing folder on its own.
  EXPECT_FALSE(fs::exists(Folder / "no such folder"));
  EXPECT_TRUE(writtenLogFile().empty()) << "a log nobody can read is not offered";
  startLog(Folder / "tetsumado.log", "preview", systemStorage());
  logEvent("an event");
  EXPECT_EQ(writtenLogFile(), Folder / "tetsumado.log");
  const std::string text = readAll(Folder / "tetsumado.log");
  // "YYYY-MM-DD hh:mm:ss pid N preview: an event"
  ASSERT_GT(text.size(), 20u);
  // These are the digit positions of the time stamp. The indexes left out, 4, 7, 10, 13 and 16,
  // hold the separators.
  for (const std::size_t digit : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[digit]))) << text;
  // The time stamp takes 19 characters, 0 to 18, so the process number's label starts at 19.
  EXPECT_EQ(text.substr(19, 5), " pid ");
  EXPECT_THAT(text, ::testing::EndsWith(" preview: an event\n"));
  // A single line end shows that the event lost earlier was not kept and written to the second
  // file.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  // The log's state outlives this test, while TearDown removes the folder it writes to, so the log
  // has to be stopped first.
  stopLog();
}

using Pages = Scratch;

// One row of the page-place test. FallbackMade matters only when DataWritable is false, because
// the fallback is not asked for otherwise.
struct placeCase {
  const char* Name;
  bool DataWritable;
  bool FallbackMade;
  pagePlace Expected;
};

class PagePlaces : public Scratch, public ::testing::WithParamInterface<placeCase> {};

// Both pages always end up side by side, wherever the first failure struck.
TEST_P(PagePlaces, KeepBothPagesTogetherWhereTheyCanBeReadBack) {
  const placeCase& c = GetParam();
  const fs::path data = Folder / "data";
  // A plain file at the folder's path makes creating the folder fail on both systems, even for
  // root, whom read-only permissions would not stop.
  if (c.DataWritable)
    fs::create_directories(data);
  else
    std::ofstream(data) << "a file where the data folder would be";
  int made = 0;
  // The store gets a function, not a path, so a fallback folder is made only when it is needed. An
  // empty path from it means that there is none, and the count shows how often it was asked.
  pageStore store(data, [&]() -> fs::path {
    ++made;
    if (!c.FallbackMade) return {};
    fs::create_directories(Folder / "fallback");
    return Folder / "fallback";
  });
  const fs::path train = store.put("tetsumado.html", "TRAIN");
  const fs::path settings = store.put("settings.html", "SETTINGS");
  EXPECT_EQ(store.place(), c.Expected);
  // Two pages are put, yet the function runs at most once: even an empty answer is remembered and
  // not asked for again.
  EXPECT_EQ(made, c.DataWritable ? 0 : 1);
  // With no folder to write to, put returns empty paths. pageURL turns an empty path into a
  // tetsumado-page address with the page's name, and still adds the query.
  if (c.Expected == pagePlace::memory) {
    EXPECT_TRUE(train.empty());
    EXPECT_TRUE(settings.empty());
    EXPECT_EQ(pageURL(settings, "settings.html", {{"dim", {"35"}}}),
              "tetsumado-page:///settings.html?dim=35");
    return;
  }
  EXPECT_EQ(train.parent_path(), settings.parent_path());
  EXPECT_EQ(train.parent_path(), c.DataWritable ? data : Folder / "fallback");
  EXPECT_EQ(readAll(train), "TRAIN");
  EXPECT_EQ(readAll(settings), "SETTINGS");
  // The problem text is empty exactly when the data folder worked. A working fallback still
  // reports why it was needed.
  EXPECT_EQ(store.problem().empty(), c.DataWritable);
}

INSTANTIATE_TEST_SUITE_P(Places, PagePlaces,
                         ::testing::Values(placeCase{"dataFolder", true, true, pagePlace::dataFolder},
                                           placeCase{"fallback", false, true, pagePlace::fallbackFolder},
                                           placeCase{"memory", false, false, pagePlace::memory}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(Pages, ALaterFailureMovesTheEarlierPageToo) {
  const fs::path data = Folder / "data";
  fs::create_directories(data / "settings.html");  // a folder where the second page would go
  pageStore store(data, [&] {
    fs::create_directories(Folder / "fallback");
    return Folder / "fallback";
  });
  // The first page is written to the data folder, and this path is right at the time. The failure
  // of the second put makes the store write the first page again beside it, so a path kept from an
  // earlier put may no longer be the one to use.
  EXPECT_EQ(store.put("tetsumado.html", "TRAIN"), data / "tetsumado.html");
  EXPECT_EQ(store.put("settings.html", "SETTINGS"), Folder / "fallback" / "settings.html");
  EXPECT_EQ(readAll(Folder / "fallback" / "tetsumado.html"), "TRAIN");
  // The problem names the page whose write failed, not the one that was moved along with it.
  EXPECT_THAT(store.problem(), ::testing::HasSubstr("settings.html"));
}

TEST_F(Pages, TheFallbackFolderIsFreshAndPrivate) {
  const fs::path one = makePrivateTemporaryFolder();
  const fs::path two = makePrivateTemporaryFolder();
  ASSERT_FALSE(one.empty());
  ASSERT_FALSE(two.empty());
  EXPECT_NE(one, two);
  EXPECT_TRUE(fs::is_empty(one));
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(one.c_str(), &info), 0);
  // The mask strips the file type bits and leaves the permissions: the owner may do everything,
  // group and others nothing.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, getuid());
#endif
  // A file inside makes sure that removeFolder also deletes a folder that isn't empty.
  std::ofstream(one / "tetsumado.html") << "x";
  removeFolder(one);
  removeFolder(two);
  EXPECT_FALSE(fs::exists(one));
  EXPECT_FALSE(fs::exists(two));
}

TEST(UserTexts, AreSpelledAsUsersReadThem) {
  EXPECT_EQ(runtimeMissing, "Kiriwa Line Tetsumado needs the Microsoft Edge WebView2 Runtime.");
  EXPECT_EQ(runtimeMissingShort, "Needs the WebView2 Runtime.");
  EXPECT_THAT(
      runtimeMissingNotice("C:\\Users\\me\\AppData\\Local\\TetsumadoSaver\\tetsumado.log"),
      ::testing::AllOf(::testing::StartsWith(std::string(runtimeMissing) + "\n"),
                       ::testing::HasSubstr("Open Microsoft's WebView2 page now?"),
                       ::testing::EndsWith(
                           "Details are in C:\\Users\\me\\AppData\\Local\\TetsumadoSaver\\tetsumado.log")));
  EXPECT_EQ(
      saveFailedNotice("/home/me/.local/share/TetsumadoSaver", "Read-only file system"),
      "Your settings could not be saved in /home/me/.local/share/TetsumadoSaver: Read-only file system\n\n"
      "They are as they were. Try again, or Cancel to leave them.");
  EXPECT_EQ(pageNotShownLines("Not found"), "Kiriwa Line Tetsumado could not show its page.\nNot found");
  EXPECT_EQ(pageNotShownLines(webProcessEndedReason(3)),
            "Kiriwa Line Tetsumado could not show its page.\nIts web process ended 3 times.");
  EXPECT_THAT(linuxUsage(),
              ::testing::AllOf(::testing::StartsWith("Usage: tetsumado"), ::testing::HasSubstr("--window-id"),
                               ::testing::HasSubstr("TetsumadoSaver")));
  // rfind with position 0 can match only at the start, so this is a prefix test. What follows the
  // parenthesis is left open.
  EXPECT_EQ(versionLine().rfind("tetsumado 1.0.0 (", 0), 0u) << versionLine();
}

TEST(SaveReason, NamesWhatTheSystemSaid) {
  const fs::path folderInTheWay = fs::temp_directory_path() / "tetsumado-diagnostics-folder-in-the-way";
  // A folder that isn't empty stands where the file should go. Replacing it with a file fails on
  // each system, which gives a real system error without changing permissions.
  fs::create_directories(folderInTheWay / "settings.json" / "inside");
  const std::error_code failed = replaceFileContentGivingError(folderInTheWay / "settings.json", "{}");
  EXPECT_TRUE(failed);
  EXPECT_FALSE(failed.message().empty());
  // A failed replacement must leave what was there untouched, down to the inner folder.
  EXPECT_TRUE(fs::is_directory(folderInTheWay / "settings.json" / "inside"));
  // An error code that converts to false means success, so this expects the write beside the
  // blocked one to work.
  EXPECT_FALSE(replaceFileContentGivingError(folderInTheWay / "fine.json", "{}"));
  std::error_code ignored;
  fs::remove_all(folderInTheWay, ignored);
}

}  // namespace
}  // namespace tetsumado
