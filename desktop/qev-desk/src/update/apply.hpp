#pragma once

#include <string>

#include "core/result.hpp"
#include "update/context.hpp"

namespace qev::update {

// Checks that the package at `package_path` is this application (its name,
// its identifier, its signature and team), copies it into a staging package
// beside the install destination, checks the copy the same way and only then
// swaps it with the installed package in one step; the replaced package is
// then removed. Returns the install destination, or the refusal or failure
// message. On every failure the installed package stays exactly as it was and
// the staging package is removed; one left by a killed install goes at the
// next install or start (remove_left_staging).
Result<std::string> apply_src_app(const std::string& package_path, const InstallContext& context);

}  // namespace qev::update
