/*
 * Decodes a page's message and maps its action to a report; text that does not decode counts the
 * same as an unknown action.
 */
#include "page_report.h"

#include <optional>

#include "web_message.h"

namespace tetsumado {

pageReport pageReportIn(std::string_view text) {
  const std::optional<webMessage> message = decodeWebMessage(text);
  if (!message) return pageReport::none;
  if (message->Action == "drawn") return pageReport::drawn;
  if (message->Action == "resting") return pageReport::resting;
  return pageReport::none;
}

}  // namespace tetsumado
