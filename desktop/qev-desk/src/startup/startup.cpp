#include "startup/startup.hpp"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

#include "app/boot_sequence.hpp"
#include "app/commands.hpp"
#include "app/navigation.hpp"
#include "core/build_settings.hpp"
#include "core/bundle.hpp"
#include "core/exit_cleanup.hpp"
#include "core/startup_trace.hpp"
#include "host/launch.hpp"
#include "host/status.hpp"
#include "startup/shell_config.hpp"
#include "update/attached_image.hpp"
#include "update/job.hpp"
#include "update/staging.hpp"

namespace qev::startup {

// What this file wires together from the application's layer.
using app::App;
using app::AppHandle;
using app::kMainLabel;
using app::LastPreflight;
using app::on_menu_event;
using app::PendingLaunch;
using app::run_boot_sequence;

namespace {

// How long a start waits for an instance that is ending (a relaunch after
// an update) to let go.
constexpr auto kInstanceHandOver = std::chrono::seconds(10);

int support_flag(std::string_view flag) {
  if (flag == "--version") {
    std::cout << build::kProductName << " " << build::kVersion << "\n";
    return 0;
  }
  if (flag == "--preflight") {
    preflight::Report report = preflight::run();
    std::cout << preflight::to_json(report) << "\n";
    return report.ok ? 0 : 1;
  }
  std::cerr << "usage: " << build::kShortName << " [--version | --preflight]\n";
  return 2;
}

AppHandle create_app() {
  // Read the environment first, before anything else, and only here.
  host::StartupValues start = host::startup_values(host::environment_value("QEV_DESK_PORT"),
                                                   host::environment_value("QEV_DESK_HOST"));
  if (start.ignored_host) std::cerr << *start.ignored_host << "\n";
  host::LaunchSettings launch;
  launch.desk_host = start.named_host;

  auto app = std::make_shared<App>();
  app->records.manage(std::make_shared<host::HostState>(start));
  app->records.manage(std::make_shared<LastPreflight>());
  app->records.manage(std::make_shared<PendingLaunch>());
  app->records.manage(std::make_shared<update::UpdateState>());
  app->services.run_preflight = [] { return preflight::run(); };
  app->services.ensure_host = [launch](host::HostState& state) {
    return host::ensure_host(state, launch);
  };
  app->services.update = update::UpdateContext::of_running_app();
  return app;
}

}  // namespace

void setup_step(const AppHandle& app) {
  shell::Shell& shell = *app->shell;
  if (shell.has_webview(kMainLabel)) {
    shell.move_window(kMainLabel, 80, 48);
    shell.unminimize(kMainLabel);
    shell.show(kMainLabel);
    shell.focus(kMainLabel);
  }
  shell.install_menu(menu::application_menu());
  std::thread([app] { run_boot_sequence(app); }).detach();
}

void on_window_event(App& app, std::string_view label, shell::WindowEvent event) {
  if (event != shell::WindowEvent::destroyed || label != kMainLabel) return;
  // Ending: a later start waits for this instance to let go.
  if (app.instance) app.instance->stop_answering();
  if (auto* host = app.records.get<host::HostState>()) host::on_main_window_destroyed(*host);
}

int run(int argc, char** argv) {
  trace::startup_mark("main entered (libraries loaded)");
  if (argc > 1) return support_flag(argv[1]);
  shell::prepare_process();
  proc::end_of_application_on_crash();
  // Also when a library ends the process with exit().
  std::atexit([] { proc::end_of_application(); });
  AppHandle app = create_app();
  // Writes to a socket whose reader has gone fail instead of ending the
  // application (children start with every signal at its default).
  std::signal(SIGPIPE, SIG_IGN);
  if (!app->services.update.support_folder.empty()) {
    proc::InstanceStart start =
        proc::start_single_instance(app->services.update.support_folder, kInstanceHandOver,
                                    [] { shell::yield_focus_to_running_copy(build::kIdentifier); });
    if (start.outcome == proc::InstanceStart::Outcome::handed_over) {
      std::cerr << build::kProductName << " is already running: its window was brought forward\n";
      return 0;
    }
    if (start.outcome == proc::InstanceStart::Outcome::busy) {
      std::cerr << build::kProductName
                << " is already running and did not answer; try again in a moment\n";
      return 1;
    }
    // Not knowing is never taken for being the first: no second window.
    if (start.outcome == proc::InstanceStart::Outcome::unknown) {
      std::cerr << build::kProductName << " did not start: it cannot tell whether it is already "
                << "running, because " << start.problem << ".\n";
      return 1;
    }
    app->instance = std::move(start.instance);
  }
  // A staging package an install left when the app was killed. Removed before
  // the window exists, so that no install of this run has begun one.
  const update::InstallContext& install = app->services.update.install;
  if (app->instance && core::running_bundled(install.executable))
    update::remove_left_staging(core::dest_app(install.executable));
  // An image an earlier run left attached when it died.
  std::thread([update = app->services.update] {
    if (!update.support_folder.empty())
      update::detach_left_attached(update.install.tools.hdiutil,
                                   update::attached_record_path(update.support_folder));
  }).detach();
  shell::Handlers handlers{
      [app] { setup_step(app); },
      [app](std::string_view id) { on_menu_event(*app, id); },
      [app](std::string_view label, shell::WindowEvent event) {
        on_window_event(*app, label, event);
      },
      nullptr,
      std::make_shared<app::Commands>(app),
  };
  shell::Config config = shell_config(assets::embedded_assets());
  shell::RunResult result =
      shell::run(config, std::move(handlers), [&](std::shared_ptr<shell::Shell> shell) {
        app->shell = shell;
        if (app->instance)
          app->instance->answer_later_starts([shell] { shell->bring_forward(kMainLabel); });
      });
  if (result.error) {
    std::cerr << build::kProductName << " failed to start: " << *result.error << "\n";
    return 1;
  }
  // The windows and any owned desk host are already gone.
  proc::leave_application(result.status);
}

}  // namespace qev::startup
