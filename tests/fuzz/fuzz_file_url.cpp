// A page address is built from a path and query values: whatever they hold, the address may only
// carry the characters that stay plus well-formed percent escapes, and names a host only for a
// Windows share.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "page_address.h"

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// file:/// and a path; with Windows paths also file://host/ and a path, for a share (\\host\...).
bool isWellFormed(const std::string& url, bool windowsPath) {
  if (url.rfind("file://", 0) != 0) return false;
  const std::size_t pathStart = url.find('/', 7);
  if (pathStart == std::string::npos || (pathStart != 7 && !windowsPath)) return false;
  if (url.find('?') < pathStart) return false;
  const std::string_view allowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~$&+,/:;=@?%";
  int questionMarks = 0;
  for (std::size_t i = 0; i < url.size(); ++i) {
    const char c = url[i];
    if (allowed.find(c) == std::string_view::npos) return false;
    if (c == '?') ++questionMarks;
    if (c == '%' && (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2]))) return false;
  }
  return questionMarks <= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // First byte: flags; then path, key and value separated by NUL bytes.
  if (size == 0) return 0;
  const bool backslash = data[0] & 1;
  std::string parts[3];
  int at = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && at < 2)
      ++at;
    else
      parts[at] += static_cast<char>(data[i]);
  }
  tetsumado::queryValues values;
  if (!parts[1].empty() || !parts[2].empty()) values[parts[1]].push_back(parts[2]);
  const std::string url = tetsumado::fileURL(parts[0], values, backslash);
  if (!isWellFormed(url, backslash)) std::abort();
  return 0;
}
