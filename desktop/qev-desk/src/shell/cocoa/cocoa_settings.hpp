#pragma once

#import <WebKit/WebKit.h>

namespace qev::shell::cocoa {

// The web view's configuration beyond schemes and scripts. Website data
// (local storage, cookies) stays in the application's own persistent store,
// so the desk finds it again after a restart.
void apply_configuration_settings(WKWebViewConfiguration* configuration);

}  // namespace qev::shell::cocoa
