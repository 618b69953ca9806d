#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/build_settings.hpp"
#include "core/tools.hpp"
#include "update/feed.hpp"

namespace qev::update {

// What the package check and copy need from the running application.
struct InstallContext {
  Tools tools;
  std::string identifier;                 // the application identifier
  std::optional<std::string> executable;  // the running executable, when known

  static InstallContext of_running_app();
};

// What a feed update needs besides that.
struct UpdateContext {
  InstallContext install;
  FeedSources feed;
  std::string temp_folder;     // where the download goes
  std::string volumes_root;    // see platform_paths.hpp
  std::string support_folder;  // keeps the record of an attached image; empty: none
  std::string running_version = build::kVersion;  // what a feed's version must exceed
  // Largest download accepted. A real image (the app with its Node runtime) is
  // a few hundred MB at most; this bounds what a broken or hostile feed can
  // put on the disk.
  std::uintmax_t download_limit = std::uintmax_t{2} << 30;

  static UpdateContext of_running_app();
};

}  // namespace qev::update
