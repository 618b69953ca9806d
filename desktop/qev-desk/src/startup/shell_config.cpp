/*
 * Fills the shell's start configuration from the build settings, the shipped permissions, the
 * content security policy built from the build's sources, the page init script and the window
 * icon.
 */
#include "startup/shell_config.hpp"

#include "app/page_scripts.hpp"
#include "core/build_settings.hpp"
#include "model/content_policy.hpp"
#include "model/permissions.hpp"
#include "model/window_icon.hpp"

namespace qev::startup {

shell::Config shell_config(const std::vector<assets::EmbeddedAsset>& assets) {
  shell::Config config;
  // Only a pointer is stored, so the caller's asset vector must outlive the returned config.
  config.assets = &assets;
  config.policy = model::content_security_policy(model::PolicySources::from_build());
  config.permissions = acl::shipped();
  config.init_script = std::string(app::kInitScript);
  config.product_name = build::kProductName;
  config.version = build::kVersion;
  config.identifier = build::kIdentifier;
  config.window_icon_rgba = model::window_icon_rgba();
  return config;
}

}  // namespace qev::startup
