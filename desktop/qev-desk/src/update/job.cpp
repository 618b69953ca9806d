/*
 * Keeps the record of the single update job behind UpdateState's lock. Each function takes the
 * lock once through with, which yields an empty optional when the lock is broken. start_job is
 * both the test and the reset. job_push sets the step and appends to a log trimmed to kLogLimit
 * bytes, and job_ok and job_fail end the job. JobReporter::into binds these functions to one
 * shared state.
 */
#include "update/job.hpp"

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "core/text.hpp"

namespace qev::update {
namespace {

void reset(UpdateJob& job, std::string_view phase, std::uint8_t progress) {
  // Starting from a fresh UpdateJob drops the previous job's log, error, done and success.
  job = UpdateJob{};
  job.phase = phase;
  job.running = true;
  job.progress = progress;
}

}  // namespace

JobGate running_test(UpdateState& state) {
  auto running = state.with([](UpdateJob& job) { return job.running; });
  // An empty result from with means the lock is broken.
  if (!running) return JobGate::lock_broken;
  return *running ? JobGate::running : JobGate::free;
}

JobGate start_job(UpdateState& state, std::string_view phase, std::uint8_t progress) {
  auto gate = state.with([&](UpdateJob& job) {
    if (job.running) return JobGate::running;
    reset(job, phase, progress);
    return JobGate::free;
  });
  return gate.value_or(JobGate::lock_broken);
}

void job_push(UpdateState& state, std::string_view phase, std::uint8_t progress,
              std::string_view line) {
  state.with([&](UpdateJob& job) {
    job.phase = phase;
    job.progress = progress;
    // An empty line updates only the phase and progress, adding nothing to the log.
    if (line.empty()) return;
    job.log.append(line);
    job.log.push_back('\n');
    // Cut on a character boundary: a little under the limit rather than half a character.
    if (job.log.size() > kLogLimit) job.log = std::string(text::utf8_tail(job.log, kLogLimit));
  });
}

void job_ok(UpdateState& state) {
  state.with([](UpdateJob& job) {
    job.running = false;
    job.done = true;
    job.success = true;
    job.phase = "done";
    job.progress = 100;
    job.error.reset();
  });
}

void job_fail(UpdateState& state, std::string message) {
  state.with([&](UpdateJob& job) {
    job.running = false;
    job.done = true;
    job.success = false;
    job.error = std::move(message);
    // Progress stays where the failure happened rather than being set to 100.
    job.phase = "failed";
  });
}

UpdateJobStatus job_status(UpdateState& state) {
  // The copy is made inside the lock, so the caller sees one consistent moment of the job.
  return state.with([](UpdateJob& job) { return job; }).value_or(UpdateJobStatus{});
}

std::string status_json(const UpdateJobStatus& status) {
  nlohmann::ordered_json out;
  out["running"] = status.running;
  out["phase"] = status.phase;
  out["progress"] = status.progress;
  out["logTail"] = status.log;
  out["error"] = status.error ? nlohmann::ordered_json(*status.error) : nullptr;
  out["done"] = status.done;
  out["success"] = status.success;
  return json_text(out);
}

std::string update_job_status(UpdateState& state) {
  return status_json(job_status(state));
}

JobReporter JobReporter::into(std::shared_ptr<UpdateState> state) {
  return {
      [state](std::string_view phase, std::uint8_t progress, std::string_view line) {
        job_push(*state, phase, progress, line);
      },
      [state] { job_ok(*state); },
      [state](std::string message) { job_fail(*state, std::move(message)); },
  };
}

}  // namespace qev::update
