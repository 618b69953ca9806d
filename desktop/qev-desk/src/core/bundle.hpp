#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::core {

inline constexpr char kDefaultInstallDestination[] = "/Applications/KELVO Desk.app";

// The running executable's path, when the system can tell.
std::optional<std::string> current_executable();

// Whether the executable lies inside an application package.
bool running_bundled(const std::optional<std::string>& executable);
bool running_bundled();

// The package an update replaces: the .app within three levels above the
// executable, else the default install destination.
std::string dest_app(const std::optional<std::string>& executable);
std::string dest_app();

}  // namespace qev::core
