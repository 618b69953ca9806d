#pragma once

#include <string_view>

#include "app/app_context.hpp"

namespace qev::app {

// Checks the Mac, brings the desk host up and hands the report and the desk
// URL to the boot page, and to every admitted page the window loads later (a
// reload of the boot page gets them again). Runs once, on its own thread;
// never navigates.
void run_boot_sequence(const AppHandle& app);

// Shows why the desk cannot come in the boot page's status line, now and in
// every admitted page the window loads later.
void set_status(App& app, std::string_view message);

}  // namespace qev::app
