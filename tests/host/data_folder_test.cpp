/*
 * Checks where the program keeps its files and how it reads and writes them. The environment
 * decides the folder, dataDir creates it, and the page and settings.json live inside it. The
 * fixture points LOCALAPPDATA at a scratch folder before each test, and tests that change the
 * variable again expect the next dataDir call to follow it. Failures must come back as results or
 * default settings, with the paths still given.
 */
#include "data_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>

#include "page_address.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tetsumado {
namespace {

namespace fs = std::filesystem;

// Going through char8_t marks the bytes as UTF-8; a plain narrow string would be read in the
// system's own encoding on Windows.
fs::path fromUtf8(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

void setEnvironment(const char* name, const fs::path& value) {
#ifdef _WIN32
  // Widens char by char, which is right only for ASCII names.
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  // An empty value would remove the variable; "name=" with _wputenv_s keeps none either, which is
  // exactly the unset-or-empty case the data folder treats alike.
  _wputenv_s(wide.c_str(), value.wstring().c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

void clearEnvironment(const char* name) {
#ifdef _WIN32
  setEnvironment(name, fs::path());
#else
  unsetenv(name);
#endif
}

std::string readAll(const fs::path& path) {
  // Binary mode keeps line ends as stored, so comparisons are byte for byte. A file that cannot be
  // opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& path, std::string_view bytes) {
  // Creates or empties the file, but not its folder: the parent must exist already.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<fs::path> filesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  // Directory iteration has no fixed order, so the names are sorted before lists are compared.
  std::sort(out.begin(), out.end());
  return out;
}

// Every test gets its own LOCALAPPDATA, so the real profile is never touched.
class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device device;
    // The random number keeps runs side by side apart. "Local" itself is not created here, so
    // dataDir has to make it along with its own folder.
    Scratch = fs::temp_directory_path() / ("tetsumado-test-" + std::to_string(device()));
    fs::create_directories(Scratch);
    setEnvironment("LOCALAPPDATA", Scratch / "Local");
  }
  void TearDown() override {
    // The error_code overloads do not throw, so a failed cleanup cannot fail a test. Permissions
    // are restored first because a locked folder could not be emptied.
    std::error_code ignored;
    fs::permissions(Scratch, fs::perms::all, ignored);
    fs::remove_all(Scratch, ignored);
  }
  fs::path expectedFolder() const { return (Scratch / "Local" / "TetsumadoSaver").lexically_normal(); }

  fs::path Scratch;
};

TEST_F(DataFolder, LivesUnderLocalAppDataAndIsCreatedWithItsParents) {
  EXPECT_EQ(dataDir(), expectedFolder());
  EXPECT_TRUE(fs::is_directory(expectedFolder()));
  EXPECT_EQ(settingsPath(), expectedFolder() / "settings.json");
}

#ifdef _WIN32
// A folder on a share stays on it, its server named after both leading separators.
TEST_F(DataFolder, KeepsAShareAShare) {
  // Both spellings must give one result: the forward slashes, the "." step and the trailing slash
  // go, and the two leading separators stay.
  for (const wchar_t* local : {L"\\\\fileserver\\home$\\Jo Ann", L"//fileserver/home$/./Jo Ann/"}) {
    setEnvironment("LOCALAPPDATA", fs::path(local));
    EXPECT_EQ(dataDir().wstring(), L"\\\\fileserver\\home$\\Jo Ann\\TetsumadoSaver");
  }
}
#endif

TEST_F(DataFolder, JoinsToACleanPath) {
  // "b/./.." cancels out by text alone, as no folder b exists here, leaving Scratch/Local.
  const std::string messy =
      Scratch.string() + "//b/./../Local" + std::string(1, fs::path::preferred_separator);
  setEnvironment("LOCALAPPDATA", fs::path(messy));
  EXPECT_EQ(dataDir(), expectedFolder());
#ifdef _WIN32
  EXPECT_EQ(dataDir().wstring().find(L'/'), std::wstring::npos);
  EXPECT_EQ(dataDir().wstring().find(L"\\\\"), std::wstring::npos);
#endif
}

TEST_F(DataFolder, FallsBackWhenLocalAppDataIsEmptyOrUnset) {
  for (const bool unset : {false, true}) {
    if (unset)
      clearEnvironment("LOCALAPPDATA");
    else
      setEnvironment("LOCALAPPDATA", fs::path());
#ifdef _WIN32
    EXPECT_EQ(dataDir(), (fs::temp_directory_path() / "TetsumadoSaver").lexically_normal());
#else
    setEnvironment("XDG_DATA_HOME", Scratch / "xdg");
    EXPECT_EQ(dataDir(), Scratch / "xdg" / "TetsumadoSaver");
    // A relative XDG_DATA_HOME is passed over, so HOME decides, just as when the variable is
    // missing further down.
    setEnvironment("XDG_DATA_HOME", fs::path("relative/is/ignored"));
    setEnvironment("HOME", Scratch / "home");
    EXPECT_EQ(dataDir(), Scratch / "home" / ".local" / "share" / "TetsumadoSaver");
    clearEnvironment("XDG_DATA_HOME");
    EXPECT_EQ(dataDir(), Scratch / "home" / ".local" / "share" / "TetsumadoSaver");
#endif
  }
}

TEST_F(DataFolder, HandlesNamesOutsideAscii) {
  // The name mixes an accented letter, a space and two three-byte characters. In the address each
  // byte outside ASCII becomes its own escape, so the accented letter gives %C3%A9 and the space
  // %20.
  const fs::path local = Scratch / fromUtf8("Jos\xC3\xA9 \xE9\x9C\xA7\xE8\xBC\xAA");
  setEnvironment("LOCALAPPDATA", local);
  const fs::path page = dataDir() / "tetsumado.html";
  EXPECT_TRUE(writePageFile(page, "<p>x</p>"));
  EXPECT_EQ(page, (local / "TetsumadoSaver" / "tetsumado.html").lexically_normal());
  EXPECT_EQ(readAll(page), "<p>x</p>");
  const std::string url = fileURL(page, {});
  EXPECT_NE(url.find("/Jos%C3%A9%20%E9%9C%A7%E8%BC%AA/TetsumadoSaver/tetsumado.html"), std::string::npos)
      << url;
  EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
}

TEST_F(DataFolder, WritesAPageOnlyWhenMissingOrDifferent) {
  const std::string page = "<!doctype html><title>t</title>";
  const fs::path path = dataDir() / "tetsumado.html";
  EXPECT_TRUE(writePageFile(path, page));
  EXPECT_EQ(readAll(path), page);

  // Dated back a day so that a rewrite would show even where file times are coarse.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24));
  const auto old = fs::last_write_time(path);  // as the file system stored it
  // True means the page is in place, whether or not anything was written.
  EXPECT_TRUE(writePageFile(path, page));
  EXPECT_EQ(fs::last_write_time(path), old) << "an identical page must not be rewritten";

  // A shorter, a longer, an equally long and an empty file: comparing sizes alone would miss the
  // third.
  for (const std::string& onDisk :
       {page.substr(0, 10), page + " ", std::string(page.size(), 'x'), std::string()}) {
    writeAll(path, onDisk);
    EXPECT_TRUE(writePageFile(path, page));
    EXPECT_EQ(readAll(path), page);
  }
  EXPECT_EQ(filesIn(dataDir()), std::vector<fs::path>{"tetsumado.html"}) << "no temporary file is left";
}

TEST_F(DataFolder, GivesItsPathsEvenWhenNothingCanBeWritten) {
  // A plain file stands where the parent folder should be, so creating the folder fails whatever
  // rights the test runs with.
  writeAll(Scratch / "file", "not a folder");
  setEnvironment("LOCALAPPDATA", Scratch / "file");
  const fs::path path = dataDir() / "tetsumado.html";
  EXPECT_EQ(path, (Scratch / "file" / "TetsumadoSaver" / "tetsumado.html").lexically_normal());
  EXPECT_FALSE(writePageFile(path, "x"));
  EXPECT_NE(saveSettingsGivingReason({20, "12"}), "");
  EXPECT_EQ(loadSettings(), settings{});
}

TEST_F(DataFolder, CopesWithAVeryLongFolderPath) {
  fs::path local = Scratch;
  // Adds 30 times 11 characters, 330 in all, which passes the classic 260-character path limit on
  // Windows.
  for (int i = 0; i < 30; ++i) local /= "abcdefghij";
  setEnvironment("LOCALAPPDATA", local);
  const fs::path page = dataDir() / "tetsumado.html";
  // The result is ignored because the system may refuse such a path. What must hold is that the
  // path is still given and that loading yields either the defaults or exactly what was saved.
  writePageFile(page, "<p>long</p>");
  EXPECT_EQ(page, (local / "TetsumadoSaver" / "tetsumado.html").lexically_normal());
  saveSettingsGivingReason({40, "12"});
  const settings loaded = loadSettings();
  EXPECT_TRUE(loaded == settings{} || loaded == (settings{40, "12"}));
}

TEST_F(DataFolder, LoadsDefaultsWithoutAFile) {
  EXPECT_EQ(loadSettings(), (settings{0, "24"}));
}

TEST_F(DataFolder, SavesAndLoadsTheSettings) {
  // 95 is above the range and is stored as 80, as the file text below shows.
  EXPECT_EQ(saveSettingsGivingReason({95, "12"}), "");
  EXPECT_EQ(readAll(settingsPath()), "{\n  \"dim\": 80,\n  \"clock\": \"12\",\n  \"idleStart\": 0\n}");
  EXPECT_EQ(loadSettings(), (settings{80, "12"}));
  // The second save has to replace an existing file, and the listing at the end shows that it
  // leaves nothing beside it.
  EXPECT_EQ(saveSettingsGivingReason({10, "24"}), "");
  EXPECT_EQ(loadSettings(), (settings{10, "24"}));
  EXPECT_EQ(filesIn(dataDir()), std::vector<fs::path>{"settings.json"});
}

TEST_F(DataFolder, LoadsDefaultsFromFilesThatAreNotSettings) {
  // The content is valid and holds dim 30, so getting the defaults proves that size alone turned
  // it away.
  writeAll(settingsPath(), "{\"dim\": 30, \"pad\": \"" + std::string(settingsFileLimit, ' ') + "\"}");
  EXPECT_EQ(loadSettings(), settings{}) << "an oversized file is not read";
  writeAll(settingsPath(), "{\"dim\": 30}");
  fs::resize_file(settingsPath(), std::uintmax_t{1} << 30);
  EXPECT_EQ(loadSettings(), settings{}) << "a 1 GiB file is not read";

  fs::remove(settingsPath());
  // Saving must fail with a reason, keep the folder and leave no temporary file next to it.
  fs::create_directory(settingsPath());
  EXPECT_EQ(loadSettings(), settings{}) << "a folder in its place";
  EXPECT_NE(saveSettingsGivingReason({20, "12"}), "");
  EXPECT_TRUE(fs::is_directory(settingsPath()));
  EXPECT_EQ(filesIn(dataDir()), std::vector<fs::path>{"settings.json"});

#ifndef _WIN32
  fs::remove(settingsPath());
  // Opening a pipe for reading normally waits for a writer, so a loader that simply opened the
  // path would hang here.
  ASSERT_EQ(mkfifo(settingsPath().c_str(), 0600), 0);
  EXPECT_EQ(loadSettings(), settings{}) << "a pipe with no writer must not block";
#endif
}

TEST_F(DataFolder, ReadsAFileOfExactlyTheLimit) {
  // The object is 10 characters long and the spaces fill the rest, which JSON allows after a
  // value. The limit itself is thus still accepted.
  const std::string content = "{\"dim\":30}" + std::string(settingsFileLimit - 10, ' ');
  ASSERT_EQ(content.size(), settingsFileLimit);
  writeAll(settingsPath(), content);
  EXPECT_EQ(loadSettings().Dim, 30);
}

}  // namespace
}  // namespace tetsumado
