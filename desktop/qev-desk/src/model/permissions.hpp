#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace qev::acl {

// An origin split into its parts; port empty means the scheme's default.
struct Origin {
  std::string scheme, host, port;
  bool any_port = false;  // patterns only: ":*"
};

struct PermissionList {
  std::vector<std::string> windows;
  std::vector<Origin> origins;  // from "scheme://host[:port|:*]"
  std::vector<std::string> commands;
  std::vector<std::string> operations;  // "area.name"
};

// The list shipped with the application (permissions/main.json).
const PermissionList& shipped();
PermissionList parse(std::string_view json);

// Whether an origin as the engine reports it ("http://127.0.0.1:7480")
// matches a pattern; ":*" admits any port, no port only the default one.
bool origin_matches(std::string_view pattern, std::string_view origin);

// Shell operations are named "area.name"; page commands carry no dot.
bool is_operation(std::string_view name);

// The origin as text from the parts an engine hands over ("http",
// "127.0.0.1", 7480 → "http://127.0.0.1:7480"); port 0 is the scheme's
// default. An empty protocol is an opaque origin (a sandboxed frame, a data:
// document) and gives "null", which no pattern admits.
std::string origin_text(std::string_view protocol, std::string_view host, int port);

// Whether privileged data may go to the page now showing this URL in the
// window with this label: the same admission a call from it would get.
bool admits_page(const PermissionList& list, std::string_view window_label,
                 std::string_view page_url);

// What the list makes of one call: a page command or a shell operation it
// grants, or the text the page is refused with. A call from an origin or a
// window the list does not admit (an origin that is not a URL origin, such as
// "null" for opaque ones, never is), or an operation it does not grant, is
// "not allowed by ACL"; a command it does not list is one the application
// does not have, "not found".
enum class Grant { command, operation };
Result<Grant> decide(const PermissionList& list, std::string_view window_label,
                     std::optional<std::string_view> origin, std::string_view name);

}  // namespace qev::acl
