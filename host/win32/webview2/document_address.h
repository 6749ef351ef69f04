#pragma once
// Whether a web message comes from the page a web view was sent to.
#include <string_view>

namespace tetsumado::webview2 {

// True when both addresses name the same document: the same scheme and path, compared after
// percent-decoding and ASCII case folding, since the browser may spell a file address
// differently from us (escapes it leaves alone, a drive letter's case); a backslash counts as a
// slash, "file://localhost/" as "file:///" and "file:////server/share" as the share
// "file://server/share", as they do for a Windows path. The query and the
// fragment are not compared: the page may rewrite them itself.
bool sameDocument(std::string_view source, std::string_view address);

}  // namespace tetsumado::webview2
