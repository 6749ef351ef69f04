#include "data_folder.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

namespace tetsumado {

namespace fs = std::filesystem;

namespace {

// Empty when the variable is unset or empty. Windows keeps the environment in UTF-16, so read it
// wide there: a user name outside the ANSI code page must not be mangled.
fs::path environmentPath(const char* name) {
#ifdef _WIN32
  const std::wstring wide(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide.c_str());
#else
  const char* value = std::getenv(name);
#endif
  if (value == nullptr || *value == 0) return {};
  return fs::path(value);
}

fs::path temporaryFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) return {};
  return folder;
}

fs::path baseFolder() {
  if (fs::path local = environmentPath("LOCALAPPDATA"); !local.empty()) return local;
#ifndef _WIN32
  // XDG base directories: a relative XDG_DATA_HOME is to be ignored.
  if (fs::path xdg = environmentPath("XDG_DATA_HOME"); xdg.is_absolute()) return xdg;
  if (fs::path home = environmentPath("HOME"); home.is_absolute()) return home / ".local" / "share";
#endif
  return temporaryFolder();
}

bool fileHasContent(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size != bytes.size()) return false;
  const auto content = readWholeFile(path, bytes.size());
  return content && *content == bytes;
}

std::string randomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned long long> pick;
  static constexpr char hex[] = "0123456789abcdef";
  unsigned long long value = pick(device);
  std::string out;
  for (int i = 0; i < 16; ++i, value >>= 4) out += hex[value & 0x0F];
  return out;
}

}  // namespace

#ifdef _WIN32
namespace {
bool namesAShare(const fs::path::string_type& text) {
  const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  return text.size() > 2 && separator(text[0]) && separator(text[1]) && !separator(text[2]);
}
}  // namespace
#endif

fs::path dataDir() {
  const fs::path base = baseFolder();
  fs::path folder = (base / "TetsumadoSaver").lexically_normal();
#ifdef _WIN32
  // A share (\\server\share\...) keeps both its leading separators: lexically_normal here knows no
  // share names and would leave one, a folder at the root of the current drive.
  if (namesAShare(base.native()) && !namesAShare(folder.native())) folder = fs::path(L"\\") += folder;
#endif
  std::error_code ec;
  fs::create_directories(folder, ec);
  return folder;
}

std::string pathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

fs::path settingsPath() {
  return dataDir() / "settings.json";
}

std::optional<std::string> readWholeFile(const fs::path& path, std::size_t limit) {
  std::error_code ec;
  // Only regular files: opening a pipe or a device could block or never end.
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string content;
  char chunk[16384];
  while (in) {
    in.read(chunk, sizeof chunk);
    content.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (content.size() > limit) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return content;
}

std::error_code replaceFileContentGivingError(const fs::path& path, std::string_view bytes) {
  fs::path temporary = path;
  temporary += "." + randomSuffix() + ".tmp";
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      // Streams keep no error of their own; the C library's errno holds the last one.
      const std::error_code failed(errno != 0 ? errno : EIO, std::generic_category());
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return failed;
    }
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return ec;
  }
  return {};
}

bool replaceFileContent(const fs::path& path, std::string_view bytes) {
  return !replaceFileContentGivingError(path, bytes);
}

bool writePageFile(const fs::path& path, std::string_view bytes) {
  if (!fileHasContent(path, bytes)) replaceFileContent(path, bytes);
  return fileHasContent(path, bytes);
}

fs::path makePrivateTemporaryFolder() {
  const fs::path base = temporaryFolder();
  if (base.empty()) return {};
#ifdef _WIN32
  for (int attempt = 0; attempt < 8; ++attempt) {
    const fs::path folder = base / ("tetsumado-" + randomSuffix());
    std::error_code ec;
    if (fs::create_directory(folder, ec)) return folder;
  }
  return {};
#else
  std::string pattern = (base / "tetsumado-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700
  return fs::path(pattern);
#endif
}

void removeFolder(const fs::path& folder) {
  if (folder.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

settings loadSettings() {
  const auto content = readWholeFile(settingsPath(), settingsFileLimit);
  if (!content) return settings{};
  return decodeSettings(*content);
}

std::string saveSettingsGivingReason(settings value) {
  const std::error_code failed =
      replaceFileContentGivingError(settingsPath(), settingsFileBytes(std::move(value)));
  return failed ? failed.message() : std::string();
}

}  // namespace tetsumado
