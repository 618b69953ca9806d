#pragma once

#include <webkit2/webkit2.h>

#include "shell/shell.hpp"

namespace qev::shell::gtk {

// The engine context of the one web view. Website data (local storage,
// cookies) lives in the application's support folder, so the desk finds it
// again after a restart; without a home folder it lives in memory only.
WebKitWebContext* new_web_context(const Config& config);

// The web view's own settings.
void apply_view_settings(WebKitSettings* settings);

}  // namespace qev::shell::gtk
