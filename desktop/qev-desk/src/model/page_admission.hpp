#pragma once

#include <string>
#include <string_view>

#include "model/permissions.hpp"

namespace qev::acl {

// A script expression, true exactly in the pages admits_page admits for this
// window: for a script the engine runs in every page it loads, which must
// check the page itself. It reads only the page's location, whose parts page
// scripts cannot redefine, and compares strings with ===, which they cannot
// hook.
std::string page_admission_condition(const PermissionList& list, std::string_view window_label);

}  // namespace qev::acl
