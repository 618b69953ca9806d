#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::host {

// The first regular file called `name` that the user may execute, searched in
// the folders of a PATH value in order; a leading "~" of a folder stands for
// the home folder. Empty PATH entries are skipped.
std::optional<std::string> find_executable(std::string_view name,
                                           const std::optional<std::string>& path,
                                           const std::optional<std::string>& home);

}  // namespace qev::host
