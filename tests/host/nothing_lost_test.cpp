// Writers die or race; readers must still see a whole file, old or new, never a mix.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "data_folder.h"

namespace tetsumado {
namespace {

namespace fs = std::filesystem;

// Points LOCALAPPDATA at a folder of this process, so dataDir and settingsPath lead there. The
// variable is set before any fork, and the children inherit it and write to the same place.
class NothingLost : public ::testing::Test {
 protected:
  void SetUp() override {
    Scratch = fs::temp_directory_path() / ("tetsumado-lost-" + std::to_string(getpid()));
    // Process numbers are reused, so a folder left by an earlier run may have the same name.
    fs::remove_all(Scratch);
    fs::create_directories(Scratch);
    setenv("LOCALAPPDATA", Scratch.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(Scratch); }
  fs::path Scratch;
};

// A file is complete if decoding it and writing the result again gives the same bytes. A cut-off
// file would have to lose or change something on the way. This needs no knowledge of which
// settings the writer had reached.
bool isCompleteSettingsFile(const std::string& bytes) {
  return settingsFileBytes(decodeSettings(bytes)) == bytes;
}

TEST_F(NothingLost, SettingsSurviveTheWriterBeingKilledAtAnyMoment) {
  // The fixed seed repeats the delays from run to run, but where the writer stands after a delay
  // still depends on the scheduler.
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> delayMicroseconds(0, 3000);
  for (int round = 0; round < 500; ++round) {
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The child saves without end and never leaves this loop, so only the kill stops it. Dim
      // runs from 0 to 80 and the clock alternates, so each file differs from the one before.
      for (std::int64_t i = 0;; ++i) saveSettingsGivingReason({i % 81, i % 2 ? "12" : "24"});
    }
    // The moment of the kill is what is random here; nothing waits for an outcome.
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    kill(writer, SIGKILL);
    int status = 0;
    // Waits until the writer is really gone, so the file can't change while it is read below. It
    // also keeps 500 rounds from leaving zombies.
    waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    const auto content = readWholeFile(settingsPath(), settingsFileLimit);
    // A writer may die before its first save, so a missing file is fine. A file that exists but
    // can't be read is not.
    if (!content) {
      ASSERT_FALSE(fs::exists(settingsPath())) << "round " << round;
      continue;
    }
    ASSERT_TRUE(isCompleteSettingsFile(*content)) << "round " << round << ": [" << *content << "]";
  }
}

TEST_F(NothingLost, ConcurrentPageWritersNeverShowAPartialPage) {
  // The versions differ in their letter and by one byte in length, so a mix shows in the content
  // and a leftover tail in the size.
  const std::string versionA(1 << 20, 'a'), versionB = std::string(1 << 20, 'b') + "b";
  constexpr int writers = 8, writesEach = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < writers; ++w) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const fs::path page = dataDir() / "tetsumado.html";
      for (int i = 0; i < writesEach; ++i) writePageFile(page, (i + w) % 2 ? versionA : versionB);
      // _exit leaves without running the exit handlers and buffers copied from the test process,
      // which must run only in the parent.
      _exit(0);
    }
    children.push_back(child);
  }
  const fs::path page = dataDir() / "tetsumado.html";
  int reads = 0;
  for (;;) {
    bool running = false;
    // waitpid gives 0 only for a child that still runs; it gives the process number once when one
    // has ended, and -1 after that. The || skips the remaining children as soon as one is found
    // running.
    for (const pid_t child : children) running = running || waitpid(child, nullptr, WNOHANG) == 0;
    if (const auto content = readWholeFile(page, 4 << 20)) {
      ++reads;
      ASSERT_TRUE(*content == versionA || *content == versionB) << "partial page of " << content->size();
    }
    // The check comes before the read, so the last round reads the page after all writers have
    // ended.
    if (!running) break;
  }
  for (const pid_t child : children) waitpid(child, nullptr, 0);
  EXPECT_GT(reads, 0);
  const auto final = readWholeFile(page, 4 << 20);
  ASSERT_TRUE(final);
  EXPECT_TRUE(*final == versionA || *final == versionB);
  // Each writer must have renamed or removed its temporary file, even when eight of them worked on
  // one page.
  for (const auto& entry : fs::directory_iterator(dataDir()))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// A data folder on a small file system of the test's own, full or read-only.
class SmallFileSystem : public NothingLost {
 protected:
  void SetUp() override {
    NothingLost::SetUp();
    Mount = Scratch / "mnt";
    fs::create_directories(Mount);
    // Mounting needs root. A skip here still runs TearDown, which is why Mounted is set only after
    // success.
    if (mount("tetsumado-test", Mount.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    Mounted = true;
    setenv("LOCALAPPDATA", Mount.c_str(), 1);
  }
  void TearDown() override {
    // Must come before the folder is removed, or the removal would meet a mount point. MNT_DETACH
    // works even if something still has a file open there.
    if (Mounted) umount2(Mount.c_str(), MNT_DETACH);
    NothingLost::TearDown();
  }
  // Sorted, because a folder lists its entries in no fixed order.
  std::vector<fs::path> namesInDataFolder() {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dataDir())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path Mount;
  bool Mounted = false;
};

TEST_F(SmallFileSystem, AFullDiskKeepsTheOldFilesWholeAndLeavesNoScraps) {
  ASSERT_EQ(saveSettingsGivingReason({30, "12"}), "");
  const fs::path page = dataDir() / "tetsumado.html";
  const std::string small(1000, 's');
  EXPECT_TRUE(writePageFile(page, small));
  const std::string huge(1 << 20, 'h');  // four times the file system
  // The new page can't fit in 256 KiB, so the write must fail, and the next check finds the old
  // 1,000 bytes unchanged.
  EXPECT_FALSE(writePageFile(page, huge));
  EXPECT_EQ(readWholeFile(page, 4 << 20), small);

  // Fill what is left, then try to save new settings.
  writePageFile(dataDir() / "filler", std::string(200 << 10, 'f'));
  {
    // Takes whatever room is left: the stream writes until the disk is full and its failure is
    // ignored. The block closes the file before the save is tried.
    std::ofstream rest(dataDir() / "rest", std::ios::binary);
    rest << std::string(256 << 10, 'r');
  }
  // Either outcome of the save is allowed, since a small file may still fit. What is not allowed
  // is an empty reason, meaning success, while the new settings aren't in the file.
  EXPECT_FALSE(saveSettingsGivingReason({10, "24"}).empty() &&
               readWholeFile(settingsPath(), 1024) != settingsFileBytes({10, "24"}));
  const auto content = readWholeFile(settingsPath(), settingsFileLimit);
  ASSERT_TRUE(content);
  EXPECT_TRUE(*content == settingsFileBytes({30, "12"}) || *content == settingsFileBytes({10, "24"}));
  for (const auto& name : namesInDataFolder()) EXPECT_NE(name.extension(), ".tmp") << name;
}

TEST_F(SmallFileSystem, AReadOnlyDiskGivesDefaultsAndPathsWithoutFailing) {
  // The folder must be made before the remount, because nothing can be created afterwards and
  // namesInDataFolder needs it to exist.
  fs::create_directories(Mount / "TetsumadoSaver");
  ASSERT_EQ(mount(nullptr, Mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(loadSettings(), settings{});
  EXPECT_NE(saveSettingsGivingReason({10, "12"}), "");
  const fs::path page = dataDir() / "tetsumado.html";
  // dataDir must still give the usual path when it can't write there.
  EXPECT_EQ(page, Mount / "TetsumadoSaver" / "tetsumado.html");
  EXPECT_FALSE(writePageFile(page, "x"));
  // The failed saves must leave nothing behind, not even a temporary file.
  EXPECT_TRUE(namesInDataFolder().empty());
}

}  // namespace
}  // namespace tetsumado
