#pragma once

#include <string_view>

#include "app/app_context.hpp"

namespace qev::app {

// Checks the Mac, brings the desk host up and hands the desk URL to the boot
// page. Runs once, on its own thread; never navigates.
void run_boot_sequence(const AppHandle& app);

void set_status(App& app, std::string_view message);

// Every page load: mark the page, apply the glass, re-deliver what the boot
// sequence has kept.
void on_page_load(App& app, std::string_view webview_label);

}  // namespace qev::app
