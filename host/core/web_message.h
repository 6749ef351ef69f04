#pragma once
// The settings page's answer to the dialog: {"action": "save", "dim": 35, "clock": "12"} to save,
// anything else that decodes to close without saving. The train page reports with its own actions.
#include <optional>
#include <string>
#include <string_view>

#include "settings.h"

namespace tetsumado {

struct webMessage {
  std::string Action;
  settings Settings;  // the settings' members, read by name through the table

  bool operator==(const webMessage&) const = default;
};

// Nothing when the text does not decode: not JSON, not an object or null, or a known member of
// the wrong type (a fractional or quoted "dim", a numeric "clock"). Keys match exactly or else
// ignoring letter case; unknown keys are skipped; a null member leaves its field as it was.
std::optional<webMessage> decodeWebMessage(std::string_view text);

// The settings to write, cleaned, when the message asks to save (action exactly "save").
std::optional<settings> settingsToSave(const webMessage& message);

}  // namespace tetsumado
