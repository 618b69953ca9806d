#include "update/commands.hpp"

#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "core/bundle.hpp"
#include "core/json_text.hpp"
#include "core/sys_error.hpp"
#include "core/text.hpp"
#include "update/apply.hpp"
#include "update/feed_update.hpp"

namespace qev::update {
namespace {

CommandResult rejection_for(JobGate gate) {
  return Failure{gate == JobGate::lock_broken ? kPoisonedLock : kAlreadyRunning};
}

}  // namespace

CommandResult start_feed_update(std::shared_ptr<UpdateState> state, UpdateContext context) {
  if (!core::running_bundled(context.install.executable))
    return Failure{"Update Now only works in the Mac app, not the browser desk."};
  // The running test and the reset in one take, so two calls cannot both start.
  if (JobGate gate = start_job(*state, "starting", 4); gate != JobGate::free)
    return rejection_for(gate);

  try {
    std::thread([report = JobReporter::into(state), context = std::move(context)] {
      run_feed_update(report, context);
    }).detach();
  } catch (const std::system_error& error) {
    // Without its thread the job would stay "running" for good and block every later one.
    std::string message = "Could not start the update: " + SysError{error.code().value()}.text();
    job_fail(*state, message);
    return Failure{message};
  }
  return update_job_status(*state);
}

CommandResult install_app_from_disk(UpdateState& state, const InstallContext& context,
                                    const FolderPicker& pick) {
  if (!core::running_bundled(context.executable))
    return Failure{"Install from file only works in the Mac app, not the browser desk."};
  if (JobGate gate = running_test(state); gate != JobGate::free) return rejection_for(gate);

  std::optional<std::string> chosen = pick();
  if (!chosen || chosen->empty()) return Failure{"No app chosen."};

  // A feed update may have started while the picker was open; it keeps the job.
  // A broken lock only skips the reset: the install goes on unrecorded.
  if (start_job(state, "install", 86) == JobGate::running) return rejection_for(JobGate::running);

  auto installed = apply_src_app(*chosen, context);
  if (!installed) {
    job_fail(state, installed.error());
    return Failure{installed.error()};
  }
  std::string destination = text::lossy_utf8(*installed);
  job_push(state, "done", 100, "Installed over " + destination + ". Relaunch to run it.");
  job_ok(state);
  return json_string("Installed over " + destination + ". Relaunch to run the new build.");
}

}  // namespace qev::update
