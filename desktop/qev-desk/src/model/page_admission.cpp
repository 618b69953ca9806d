#include "model/page_admission.hpp"

#include <algorithm>

#include "core/json_text.hpp"

namespace qev::acl {
namespace {

std::string default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return "";
}

// `s`, `h`, `p`: the origin's scheme with its colon, host, and port with the
// scheme's default filled in, as the condition's function names them.
std::string pattern_condition(const Origin& pattern) {
  std::string condition =
      "(s === " + json_string(pattern.scheme + ":") + " && h === " + json_string(pattern.host);
  if (!pattern.any_port)
    condition += " && p === " +
                 json_string(pattern.port.empty() ? default_port(pattern.scheme) : pattern.port);
  return condition + ")";
}

}  // namespace

std::string page_admission_condition(const PermissionList& list, std::string_view window_label) {
  bool window_admitted =
      std::find(list.windows.begin(), list.windows.end(), window_label) != list.windows.end();
  if (!window_admitted || list.origins.empty()) return "false";
  std::string any;
  for (const Origin& pattern : list.origins)
    any += (any.empty() ? "" : " || ") + pattern_condition(pattern);
  // An opaque origin ("null") is no URL, and neither is anything else that
  // does not parse.
  return "(function (o) { var u; try { u = new URL(o); } catch (e) { return false; } "
         "var s = u.protocol, h = u.hostname, p = u.port; "
         "if (p === \"\" && s === \"http:\") p = \"80\"; "
         "if (p === \"\" && s === \"https:\") p = \"443\"; return " +
         any + "; })(self.origin)";
}

std::string page_admission_script(const PermissionList& list, std::string_view window_label) {
  // Neither writable nor configurable: fixed for the window. The engine keeps
  // a window across documents only within one origin, so a verdict already
  // there stands.
  return "(function () { try { Object.defineProperty(window, \"__qevAdmitted\", {value: " +
         page_admission_condition(list, window_label) + "}); } catch (e) {} })();";
}

}  // namespace qev::acl
