/*
 * Turns the settings page's JSON text into a message and, only for a save request, into cleaned
 * settings ready to write.
 */
#include "web_message.h"

#include "json_member_reader.h"

namespace tetsumado {

std::optional<webMessage> decodeWebMessage(std::string_view text) {
  webMessage message;
  const std::pair<std::string_view, std::string*> texts[] = {{"action", &message.Action}};
  const jsonObjectReading reading = readJsonObject(text, message.Settings, texts, wrongTypeMember::fail);
  if (!reading.WellFormed) return std::nullopt;
  // A JSON null still decodes, but to a default message whose empty action makes settingsToSave
  // return nothing.
  if (reading.IsNull) return webMessage{};
  if (!reading.IsObject) return std::nullopt;
  return message;
}

std::optional<settings> settingsToSave(const webMessage& message) {
  if (message.Action != "save") return std::nullopt;
  settings value = message.Settings;
  value.clean();
  return value;
}

}  // namespace tetsumado
