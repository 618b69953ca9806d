/*
 * Turns host_status's callback into a return value: the probe work runs on a thread made here, its
 * answer passes through a promise, and that thread is joined before returning, so no probe
 * outlives the call.
 */
#pragma once

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "host/status.hpp"

namespace qev::testing {

// host_status's answer, its probe run on a thread of the test's own.
inline std::optional<std::string> status_of(host::HostState& state,
                                            const std::string& curl = "/usr/bin/curl") {
  std::promise<std::optional<std::string>> answer;
  auto answered = answer.get_future();
  std::thread probe;
  host::host_status(
      state, curl, [&](std::optional<std::string> status) { answer.set_value(status); },
      [&](std::function<void()> work) {
        probe = std::thread(std::move(work));
        return true;
      });
  auto status = answered.get();
  probe.join();
  return status;
}

}  // namespace qev::testing
