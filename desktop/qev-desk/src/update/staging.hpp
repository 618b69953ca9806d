#pragma once

#include <optional>
#include <string>

#include "core/result.hpp"
#include "core/sys_error.hpp"

namespace qev::update {

// An install copies the new package into a staging package beside the
// install destination (the same folder, so the same volume, under a hidden
// name), checks the copy there and only then swaps it in.

// ".{destination's name}.staging-{random hex}" in the destination's folder;
// nothing when no random name can be had.
std::optional<std::string> new_staging_path(const std::string& destination);

// Removes a staging package and everything in it, never through a link.
// True when nothing is left at the path.
bool remove_staging(const std::string& staged);

// Removes every staging package beside `destination`, such as one an install
// that was killed leaves behind. Nothing else in the folder is touched.
void remove_left_staging(const std::string& destination);

// Puts the staged package at `destination` in one step. An installed package
// is swapped with it and so ends up at `staged`; where nothing is installed,
// the staged package is renamed.
Result<void, SysError> swap_into_place(const std::string& staged, const std::string& destination);

}  // namespace qev::update
