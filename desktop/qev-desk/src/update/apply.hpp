#pragma once

#include <string>

#include "core/result.hpp"
#include "update/context.hpp"

namespace qev::update {

// Checks that the package at `package_path` is this application (its name,
// its identifier, its signature and team) and copies it over the install
// destination. Returns the install destination, or the refusal or failure
// message. Nothing is written before every check has passed.
Result<std::string> apply_src_app(const std::string& package_path, const InstallContext& context);

}  // namespace qev::update
