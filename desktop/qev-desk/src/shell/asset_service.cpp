/*
 * Serves an embedded asset through the assets module with a new nonce for each response, and adds
 * a no-store cache header.
 */
#include "shell/asset_service.hpp"

namespace qev::shell {

assets::Response serve_asset(const Config& config, std::string_view path) {
  assets::Response response =
      assets::serve(*config.assets, path, config.policy, assets::fresh_nonce());
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace qev::shell
