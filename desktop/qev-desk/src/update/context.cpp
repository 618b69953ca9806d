/*
 * Fills the install and update settings from the running application's build identifier,
 * executable, standard feed and user folders.
 */
#include "update/context.hpp"

#include "core/build_settings.hpp"
#include "core/bundle.hpp"
#include "core/home.hpp"
#include "update/platform_paths.hpp"

namespace qev::update {

InstallContext InstallContext::of_running_app() {
  return {Tools{}, build::kIdentifier, core::current_executable()};
}

UpdateContext UpdateContext::of_running_app() {
  UpdateContext context{InstallContext::of_running_app(), FeedSources::standard(),
                        user_temp_folder(), update::volumes_root()};
  // Without a home folder the support folder stays empty, so startup skips the single-instance
  // check and the attached-image cleanup.
  if (auto home = home_folder())
    context.support_folder = *home + "/Library/Application Support/" + build::kIdentifier;
  return context;
}

}  // namespace qev::update
