/*
 * Builds the JavaScript the shell evaluates in boot pages; each snippet checks for its page hook
 * or element first, so a page lacking them ignores the delivery.
 */
#include "app/page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace qev::app {
namespace {

std::string json_string(std::string_view text) {
  try {
    // Serializing quotes and escapes the text; dump throws on invalid UTF-8, which then falls back
    // to an empty string literal.
    return nlohmann::json(std::string(text)).dump();
  } catch (const nlohmann::json::exception&) {
    return "\"\"";
  }
}

}  // namespace

std::string preflight_delivery(std::string_view report_json) {
  // The report is spliced in unquoted, so it must already be JSON text.
  return "window.__qevPreflight && window.__qevPreflight(" + std::string(report_json) + ")";
}

std::string desk_ready_delivery(std::string_view desk_url) {
  return "window.__qevDeskReady && window.__qevDeskReady(" + json_string(desk_url) + ")";
}

std::string status_script(std::string_view message) {
  return "(function(){var el=document.getElementById(\"status\");if(!el)return;el.textContent=" +
         json_string(message) + ";el.setAttribute(\"class\"," + json_string("bad") + ");})()";
}

}  // namespace qev::app
