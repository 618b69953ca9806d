#pragma once

#include <string>
#include <string_view>

#include "model/permissions.hpp"

namespace qev::acl {

// A script expression, true exactly for the pages whose calls this window's
// list admits: it reads the page's own security origin (self.origin, "null"
// when opaque, as for a page served with a sandbox policy) and decides as
// refusal() decides for a call. Page scripts can replace self.origin: read
// it only before any of them has run.
std::string page_admission_condition(const PermissionList& list, std::string_view window_label);

// Runs at document start, before any script of the page: fixes the
// condition's verdict as a property of the page's window that no later script
// can change.
std::string page_admission_script(const PermissionList& list, std::string_view window_label);

// True in a page whose verdict admitted it; false in every other page, also
// one where the admission script did not run.
inline constexpr std::string_view kAdmittedPage = "window.__qevAdmitted === true";

}  // namespace qev::acl
