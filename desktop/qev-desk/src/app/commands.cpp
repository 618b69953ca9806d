#include "app/commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "core/bundle.hpp"
#include "core/exit_cleanup.hpp"
#include "core/worker_pool.hpp"
#include "host/status.hpp"
#include "update/commands.hpp"
#include "update/info.hpp"
#include "update/text_argument.hpp"

namespace qev::app {
namespace {

using shell::Call;
using Command = void (*)(const AppHandle&, const Call&);

void answer(const Call& call, const update::CommandResult& result) {
  if (result)
    call.responder->resolve(*result);
  else
    call.responder->reject(result.error());
}

void app_info(const AppHandle& app, const Call& call) {
  call.responder->resolve(update::app_info_json(update::app_info(app->services.update.install)));
}

// A handful of threads for the commands that wait on a probe, a child
// process, the network or the user; beyond them a short queue, and beyond
// that a refusal.
WorkerPool& blocking_pool() {
  static WorkerPool* pool = new WorkerPool(kBlockingThreads, kBlockingQueue);  // lives until exit
  return *pool;
}

// Joins the probe in flight, or starts one on the pool, and returns at once:
// a call waiting on a probe holds no thread.
void host_status(const AppHandle& app, const Call& call) {
  auto* host = app->records.get<host::HostState>();
  // Start-up always registers the record; answer as a fresh one would.
  static host::HostState* fresh = new host::HostState;  // lives until exit, like the record
  host::host_status(
      host ? *host : *fresh, app->services.update.install.tools.curl,
      [responder = call.responder](std::optional<std::string> status) {
        if (status)
          responder->resolve(*status);
        else
          responder->reject(std::string(kCommandsBusy));
      },
      [](std::function<void()> probe) { return blocking_pool().try_run(std::move(probe)); });
}

// How long a relaunch gives open to hand the package over before the
// application ends, and with it an open still running.
constexpr auto kOpenHandOver = std::chrono::seconds(5);

void relaunch_app(const AppHandle& app, const Call& call) {
  const auto& install = app->services.update.install;
  // Without -n, open on the package of a running app only brings that app
  // forward, and this one is about to end. open documents no "--", so the path
  // goes through text_argument.
  // The new instance waits for this one to let go rather than hand over to it.
  if (app->instance) app->instance->stop_answering();
  proc::Command open{install.tools.open,
                     {"-n", update::text_argument(core::dest_app(install.executable))}};
  open.stop_at_exit = true;
  auto started = proc::spawn(open);
  if (!started) {
    call.responder->reject(started.error().text());
    return;
  }
  proc::Child& opener = *started;
  auto until = std::chrono::steady_clock::now() + kOpenHandOver;
  while (!opener.try_wait() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!app->shell || !app->shell->request_exit(0)) {
    if (auto* host = app->records.get<host::HostState>()) host::on_main_window_destroyed(*host);
    proc::end_of_application();
    _exit(0);
  }
  call.responder->resolve("null");
}

void preflight_report(const AppHandle& app, const Call& call) {
  call.responder->resolve(preflight::to_json(app->services.run_preflight()));
}

void update_job_status(const AppHandle& app, const Call& call) {
  auto* state = app->records.get<update::UpdateState>();
  update::UpdateState fresh;
  call.responder->resolve(update::update_job_status(state ? *state : fresh));
}

void start_feed_update(const AppHandle& app, const Call& call) {
  auto state = app->records.shared<update::UpdateState>();
  if (!state) state = std::make_shared<update::UpdateState>();
  answer(call, update::start_feed_update(state, app->services.update));
}

void update_feed_status(const AppHandle& app, const Call& call) {
  update::FeedStatus status;
  try {
    status = update::feed_status_sync(app->services.update);
  } catch (...) {
    status = update::fallback_feed_status(app->services.update.install);
  }
  call.responder->resolve(update::feed_status_json(status));
}

void install_app_from_disk(const AppHandle& app, const Call& call) {
  auto state = app->records.shared<update::UpdateState>();
  if (!state) state = std::make_shared<update::UpdateState>();
  update::FolderPicker pick = [&]() -> std::optional<std::string> {
    if (!app->shell) return std::nullopt;
    return app->shell->pick_folder(update::kPickerTitle);
  };
  answer(call, update::install_app_from_disk(*state, app->services.update.install, pick));
}

enum class Runs { at_once, blocking };

struct Entry {
  std::string_view name;
  Command command;
  Runs runs;
};

constexpr auto kCommands = std::to_array<Entry>({
    {"app_info", &app_info, Runs::at_once},
    {"host_status", &host_status, Runs::at_once},
    {"relaunch_app", &relaunch_app, Runs::blocking},
    {"preflight_report", &preflight_report, Runs::blocking},
    {"update_job_status", &update_job_status, Runs::at_once},
    {"start_feed_update", &start_feed_update, Runs::blocking},
    {"update_feed_status", &update_feed_status, Runs::blocking},
    {"install_app_from_disk", &install_app_from_disk, Runs::blocking},
});

}  // namespace

std::vector<std::string_view> command_names() {
  std::vector<std::string_view> names;
  for (const Entry& entry : kCommands) names.push_back(entry.name);
  return names;
}

bool handle_command(const AppHandle& app, const Call& call) {
  auto entry = std::find_if(kCommands.begin(), kCommands.end(),
                            [&](const Entry& e) { return e.name == call.name; });
  if (entry == kCommands.end()) return false;
  if (entry->runs == Runs::at_once) {
    entry->command(app, call);
    return true;
  }
  if (!blocking_pool().try_run([app, call, command = entry->command] { command(app, call); }))
    call.responder->reject(std::string(kCommandsBusy));
  return true;
}

}  // namespace qev::app
