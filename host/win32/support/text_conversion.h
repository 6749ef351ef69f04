#pragma once
// UTF-16 (what Windows speaks) and UTF-8 (what the rest of the host speaks), both ways. Text that
// is not valid in its own encoding has no form in the other one: it is refused, never patched up
// with replacement characters, so that nothing is read as something it did not say.
#include <optional>
#include <string>
#include <string_view>

namespace tetsumado::win32 {

// Empty for empty text; nothing for text holding an unpaired surrogate.
std::optional<std::string> utf8From(std::wstring_view text);

// Empty for empty text; nothing for bytes that are not UTF-8 (overlong forms and encoded
// surrogates included).
std::optional<std::wstring> wideFrom(std::string_view text);

}  // namespace tetsumado::win32
