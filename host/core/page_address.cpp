/*
 * Builds page addresses, either for a file on disk or under the in-memory scheme, with an optional
 * query. Text is escaped byte by byte, with one set of allowed characters for paths and a narrower
 * one for queries. The path is finished before the query is added, so a question mark in a file
 * name is already %3F by then and cannot start the query.
 */
#include "page_address.h"

#include <utility>

namespace tetsumado {

namespace {

bool isAlphaNumeric(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool staysInPath(unsigned char c) {
  if (isAlphaNumeric(c)) return true;
  switch (c) {
    // clang-format off
    case '-': case '_': case '.': case '~': case '$': case '&': case '+': case ',':
    case '/': case ':': case ';': case '=': case '@':
      // clang-format on
      return true;
    default:
      return false;
  }
}

// Narrower than the path's set, since &, = and + have a meaning of their own in a query: a literal
// plus becomes %2B, while a space becomes +.
bool staysInQuery(unsigned char c) {
  return isAlphaNumeric(c) || c == '-' || c == '_' || c == '.' || c == '~';
}

// Takes an unsigned byte so that the shift gives an index from 0 to 15; the two UTF-8 bytes of é,
// C3 and A9, come out as %C3%A9.
void appendPercent(std::string& out, unsigned char c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[c >> 4];
  out += hex[c & 0x0F];
}

std::string escapeQueryComponent(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (staysInQuery(c))
      out += ch;
    else if (c == ' ')
      out += '+';
    else
      appendPercent(out, c);
  }
  return out;
}

}  // namespace

std::string carNumbers(const std::vector<int>& cars) {
  std::string text;
  for (const int number : cars) {
    if (!text.empty()) text += ",";
    text += std::to_string(number);
  }
  return text;
}

// Replaces whatever lists the three keys held. Cars 4 and 5 with seat 1 give cars=2, seat=1 and a
// carset of 4,5, which encodeQuery writes as 4%2C5.
queryValues withCars(queryValues values, const monitorCars& share) {
  values["cars"] = {std::to_string(share.Cars.size())};
  values["carset"] = {carNumbers(share.Cars)};
  values["seat"] = {std::to_string(share.Seat)};
  return values;
}

std::string encodeQuery(const queryValues& values) {
  std::string out;
  // A key with several values is repeated, as in a=1&a=2, and a key with an empty list leaves no
  // trace.
  for (const auto& [key, list] : values) {
    for (const auto& value : list) {
      if (!out.empty()) out += '&';
      out += escapeQueryComponent(key);
      out += '=';
      out += escapeQueryComponent(value);
    }
  }
  return out;
}

namespace {

// Appends text as an address's path: every byte that may not stand there percent-encoded, and a
// slash too unless it separates folders.
void appendPath(std::string& url, std::string_view text, bool slashSeparates) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (staysInPath(c) && (slashSeparates || c != '/'))
      url += ch;
    else
      appendPercent(url, c);
  }
}

std::string withQuery(std::string url, const queryValues& values) {
  const std::string query = encodeQuery(values);
  if (!query.empty()) url += "?" + query;
  return url;
}

}  // namespace

std::string fileURL(std::string_view utf8Path, const queryValues& values, bool backslashIsSeparator) {
  std::string path(utf8Path);
  if (backslashIsSeparator)
    for (char& c : path)
      if (c == '\\') c = '/';
  std::string url = "file://";
  // A Windows share (\\server\share\...) is the address's host, spelled as Chromium spells it: in
  // lower case, without the slashes before it.
  if (backslashIsSeparator && path.size() > 2 && path[0] == '/' && path[1] == '/' && path[2] != '/') {
    const std::size_t hostEnd = path.find('/', 2);
    for (const char ch : path.substr(2, hostEnd == std::string::npos ? std::string::npos : hostEnd - 2)) {
      const auto c = static_cast<unsigned char>(ch);
      if (staysInPath(c))
        url += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ch;
      else
        appendPercent(url, c);
    }
    // The rest keeps its leading slash, and a share named without a folder gets the root path, so
    // the host is followed by a slash either way.
    path = hostEnd == std::string::npos ? std::string("/") : path.substr(hostEnd);
  } else if (backslashIsSeparator || path.empty() || path[0] != '/') {
    // A Windows path gains the slash before its drive letter; a POSIX path has it already.
    path.insert(path.begin(), '/');
  }

  appendPath(url, path, true);
  return withQuery(std::move(url), values);
}

std::string fileURL(const std::filesystem::path& path, const queryValues& values) {
  const std::u8string text = path.u8string();
  return fileURL(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), values);
}

std::string pageURL(const std::filesystem::path& file, std::string_view name, const queryValues& values) {
  return file.empty() ? memoryPageURL(name, values) : fileURL(file, values);
}

std::string memoryPageURL(std::string_view name, const queryValues& values) {
  std::string url = std::string(memoryPageScheme) + ":///";
  // The name is a single path segment, so a slash in it is escaped: a/b is written as a%2Fb.
  appendPath(url, name, false);
  return withQuery(std::move(url), values);
}

}  // namespace tetsumado
