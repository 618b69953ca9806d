#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/guarded.hpp"

namespace qev::update {

inline constexpr char kAlreadyRunning[] = "Update already running";

// The newest bytes of the job log that are kept.
inline constexpr std::size_t kLogLimit = 4000;

// The one update job: its step, its log and how it ended.
struct UpdateJob {
  std::string phase;
  std::string log;  // lines, each ending in a line feed; valid UTF-8
  std::optional<std::string> error;
  bool running = false;
  bool done = false;
  bool success = false;
  std::uint8_t progress = 0;
};

// A copy of the job taken under its lock.
using UpdateJobStatus = UpdateJob;

// The shared record of the one update job. A holder that fails inside breaks it
// for the rest of the run.
class UpdateState : public Guarded<UpdateJob> {};

// Whether a job may start, as seen under the lock.
enum class JobGate { free, running, lock_broken };

// The running test: only looks.
JobGate running_test(UpdateState& state);

// The running test and the job reset under one take of the lock, so that two
// callers can never both start a job. Resets only when the gate was free.
JobGate start_job(UpdateState& state, std::string_view phase, std::uint8_t progress);

void job_push(UpdateState& state, std::string_view phase, std::uint8_t progress,
              std::string_view line);
void job_ok(UpdateState& state);
void job_fail(UpdateState& state, std::string message);

// The job as it is now; the start-up value when the lock is broken.
UpdateJobStatus job_status(UpdateState& state);

// Compact JSON, keys "running", "phase", "progress", "logTail", "error",
// "done", "success" in this order.
std::string status_json(const UpdateJobStatus& status);

// The page command: the status JSON. Never fails.
std::string update_job_status(UpdateState& state);

// Where a running job reports its steps. Jobs write through this rather than
// to the record directly so that a caller can watch every step as it happens.
struct JobReporter {
  std::function<void(std::string_view phase, std::uint8_t progress, std::string_view line)> push;
  std::function<void()> ok;
  std::function<void(std::string message)> fail;

  // Writes to the record, keeping it alive for as long as the reporter lives.
  static JobReporter into(std::shared_ptr<UpdateState> state);
};

}  // namespace qev::update
