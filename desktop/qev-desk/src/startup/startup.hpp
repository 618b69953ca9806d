#pragma once

#include "app/app_context.hpp"

namespace qev::startup {

// The whole application: support flags, shared records, handlers, the shell's
// event loop. Returns the process's exit status.
int run(int argc, char** argv);

// Once the main window exists: glass, window arrangement, menu, boot thread.
void setup_step(const app::AppHandle& app);

void on_window_event(app::App& app, std::string_view label, shell::WindowEvent event);

}  // namespace qev::startup
