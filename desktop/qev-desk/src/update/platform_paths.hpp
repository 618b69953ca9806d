#pragma once

#include <optional>
#include <string>

namespace qev::update {

// The user's temporary folder: TMPDIR when set and not empty, else the
// per-user folder the system reports, else "/tmp".
std::string user_temp_folder();

// The per-user temporary folder the system reports, where it has one.
std::optional<std::string> system_temp_folder();

// The folder under which the "/Volumes/…" mount points that hdiutil reports
// live: empty on a Mac; on other systems the stand-in hdiutil's folder,
// QEV_STANDIN_ROOT when set, else "qev-standin" in the temporary folder.
std::string volumes_root();

}  // namespace qev::update
