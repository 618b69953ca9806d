/*
 * Two text checks for the web view: whether a response may show in place, and whether the window
 * may navigate to a URL. Each lowers the case of the leading token and drops its whitespace before
 * comparing.
 */
#include "model/web_policy.hpp"

#include <cctype>
#include <string>

namespace qev::model {

// An empty or whitespace-only disposition counts as inline.
bool shows_response(bool engine_can_show, std::string_view content_disposition) {
  if (!engine_can_show) return false;
  // The disposition type is the first token, case-insensitive.
  auto type = content_disposition.substr(0, content_disposition.find(';'));
  std::string lowered;
  for (char c : type)
    if (!std::isspace(static_cast<unsigned char>(c)))
      lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered.empty() || lowered == "inline";
}

// A URL with no colon has no scheme and is allowed. " JavaScript:x" lowers to "javascript" and is
// refused.
bool allows_top_level(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos) return true;
  std::string scheme;
  for (char c : url.substr(0, colon))
    if (!std::isspace(static_cast<unsigned char>(c)))
      scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme != "file" && scheme != "javascript";
}

}  // namespace qev::model
