#pragma once
// The train page's word about itself to its host: {"action":"drawn"} once its first whole frame
// (fonts in, every header naming its station) is on screen, {"action":"resting"} while nobody can
// see it before then.
#include <string_view>

namespace tetsumado {

enum class pageReport { none, drawn, resting };

// none for anything else, the settings page's messages included.
pageReport pageReportIn(std::string_view text);

}  // namespace tetsumado
