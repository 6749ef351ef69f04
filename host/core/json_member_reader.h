#pragma once
// One JSON object read member by member as the parser walks it (no document is built, so deep or
// large texts cost no more than their length): the settings table's File keys into a settings
// record, and the caller's own text members. settings.json and the settings page's message are
// both read this way.
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "settings.h"

namespace tetsumado {

// Keys match exactly or else ignoring letter case; of repeated keys the last counts; unknown keys
// and nested values are skipped; a null member leaves its field as it was.
struct jsonObjectReading {
  bool WellFormed = false;  // one JSON text, no byte-order mark, read to the end
  bool IsObject = false;
  bool IsNull = false;
};
enum class wrongTypeMember {
  skip,  // a known member of the wrong type leaves its field as it was
  fail,  // ... makes the text not well formed
};
jsonObjectReading readJsonObject(std::string_view text, settings& value,
                                 std::span<const std::pair<std::string_view, std::string*>> texts,
                                 wrongTypeMember wrongType);

}  // namespace tetsumado
