#include "document_address.h"

#include <string>

namespace tetsumado::webview2 {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsIgnoringCase(std::string_view address, std::string_view prefix) {
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (asciiLower(address[i]) != prefix[i]) return false;
  return true;
}

// The address up to its query or fragment, decoded and folded the way Windows compares paths: letter
// case aside, a backslash the same as a slash, "localhost" the same as no host.
std::string documentKey(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  constexpr std::string_view localhost = "file://localhost/";
  std::string withoutHost;
  if (address.size() >= localhost.size() && startsIgnoringCase(address, localhost)) {
    withoutHost = "file:///" + std::string(address.substr(localhost.size()));
    address = withoutHost;
  }
  // Chromium reads "file:////server/share" as the share "file://server/share"; so do we.
  std::string share;
  if (address.size() > 9 && startsIgnoringCase(address, "file:////")) {
    const std::size_t host = address.find_first_not_of('/', 5);
    const bool drive = host != std::string_view::npos && host + 1 < address.size() &&
                       (address[host + 1] == ':' || address[host + 1] == '|');
    if (host != std::string_view::npos && !drive) {
      share = "file://" + std::string(address.substr(host));
      address = share;
    }
  }
  std::string key;
  key.reserve(address.size());
  for (std::size_t i = 0; i < address.size(); ++i) {
    char c = address[i];
    if (c == '%' && i + 2 < address.size()) {
      const int high = hexValue(address[i + 1]);
      const int low = hexValue(address[i + 2]);
      if (high >= 0 && low >= 0) {
        c = static_cast<char>(high * 16 + low);
        i += 2;
      }
    }
    key += c == '\\' ? '/' : asciiLower(c);
  }
  return key;
}

}  // namespace

bool sameDocument(std::string_view source, std::string_view address) {
  if (source.empty() || address.empty()) return false;
  return documentKey(source) == documentKey(address);
}

}  // namespace tetsumado::webview2
