#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sys_error.hpp"

namespace qev::update {

// Where one job's download goes: a folder of the job's own in the temporary
// folder (mode 0700, named at random), holding the image file, which the job
// created itself. Nothing planted beforehand can stand in for either.
struct DownloadPlace {
  std::string folder;
  std::string image;  // "KELVO-Desk_{version}_aarch64.dmg" in the folder
};

// "KELVO-Desk_{version}_aarch64.dmg" in `folder`.
std::string download_path(const std::string& folder, std::string_view version);

// Makes the folder and creates the empty image file in it, exclusively and
// never through a link.
Result<DownloadPlace, SysError> make_download_place(const std::string& temp_folder,
                                                    std::string_view version);

// Removes what earlier jobs left in the temporary folder, their folders and
// the downloads of older builds, whatever each is now (file, folder, or link,
// dangling or not), without following a link. Other entries stay.
void remove_earlier_downloads(const std::string& temp_folder);

}  // namespace qev::update
