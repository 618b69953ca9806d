#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "app/app_context.hpp"

namespace qev::app {

// Blocking commands run on a fixed pool; a call that finds every thread busy
// and the queue full is refused with kCommandsBusy.
inline constexpr std::size_t kBlockingThreads = 4;
inline constexpr std::size_t kBlockingQueue = 64;
inline constexpr std::string_view kCommandsBusy = "Too many calls in progress; try again shortly.";

// The page command dispatcher, called on the thread the shell delivers calls
// on. `app_info` and `update_job_status` are answered before it returns;
// `host_status` joins a probe in flight or starts one on the pool; the other
// commands go to the pool, so that thread is never held. True when the name is one of the
// eight commands (the call is then answered exactly once, now or later); false, untouched,
// otherwise.
bool handle_command(const AppHandle& app, const shell::Call& call);

// The eight commands' names.
std::vector<std::string_view> command_names();

// The commands as the shell holds them, for one application.
class Commands final : public shell::CommandHandler {
 public:
  explicit Commands(AppHandle app) : app_(std::move(app)) {}
  bool handle(shell::Call call) override { return handle_command(app_, call); }

 private:
  AppHandle app_;
};

}  // namespace qev::app
