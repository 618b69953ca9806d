#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/records.hpp"
#include "core/guarded.hpp"
#include "core/result.hpp"
#include "core/single_instance.hpp"
#include "host/host_state.hpp"
#include "preflight/preflight.hpp"
#include "shell/shell.hpp"
#include "update/context.hpp"

namespace qev::app {

inline constexpr char kMainLabel[] = "main";

struct LastPreflight {
  Guarded<std::optional<preflight::Report>> report;
};

struct PendingLaunch {
  Guarded<std::optional<std::string>> desk_url;
};

// The long-running operations the boot sequence and commands call, injectable
// so that their ordering and messages can be tested without a Mac.
struct Services {
  std::function<preflight::Report()> run_preflight;
  std::function<Result<void>(host::HostState&)> ensure_host;
  update::UpdateContext update;  // tools, identity, executable, feed sources
};

// The application handle: copied freely, handed to threads.
struct App {
  // The shell's front, which stays safe to call after the shell has gone.
  std::shared_ptr<shell::Shell> shell;
  // The lock that makes this the one running instance for the user; null
  // without a support folder.
  std::shared_ptr<proc::SingleInstance> instance;
  Records records;
  Services services;
};
using AppHandle = std::shared_ptr<App>;

}  // namespace qev::app
