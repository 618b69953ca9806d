#include "shell/cocoa/cocoa_settings.hpp"

namespace qev::shell::cocoa {

// The default store is the persistent one, kept per application. WKWebView
// offers no switch for its back/forward cache: the engine sizes it itself and
// empties it under memory pressure.
void apply_configuration_settings(WKWebViewConfiguration* configuration) {
  configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
}

}  // namespace qev::shell::cocoa
