#pragma once

#include <optional>
#include <string>

namespace qev {

// The user's home folder: HOME when set and not empty, else the account
// record's home folder; nullopt when neither gives one.
std::optional<std::string> home_folder();

}  // namespace qev
