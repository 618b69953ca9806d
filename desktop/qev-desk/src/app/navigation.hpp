#pragma once

#include <string_view>

#include "app/app_context.hpp"

namespace qev::app {

// Sends the main web view to the desk host's base URL followed by `path`.
void nav(App& app, std::string_view path);

void on_menu_event(App& app, std::string_view item_id);

}  // namespace qev::app
