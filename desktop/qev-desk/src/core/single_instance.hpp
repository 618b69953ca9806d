#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/instance_claim.hpp"

namespace qev::proc {

struct InstanceStart;

// One instance of the application per user and support folder: a claim that
// no file can break (instance_claim.hpp), held for as long as the process
// lives, and a local socket on which the running instance hears a later start
// and shows its window.
class SingleInstance {
 public:
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Answers later starts on a thread of its own, which runs `later_start`
  // for each before answering it.
  void answer_later_starts(std::function<void()> later_start);
  // This instance is about to end: later starts wait for it to let go of the
  // claim instead of handing over to it. Safe to call more than once.
  void stop_answering();

 private:
  friend InstanceStart start_single_instance(const std::string&, std::chrono::milliseconds,
                                             const std::function<void()>&);
  explicit SingleInstance(std::unique_ptr<detail::InstanceClaim> claim);

  std::unique_ptr<detail::InstanceClaim> claim_;
  std::atomic<bool> answering_{false};
  std::thread answers_;
};

struct InstanceStart {
  enum class Outcome {
    first,        // this process is the one instance: `instance` holds the claim
    handed_over,  // the running instance heard this start and shows its window
    busy,         // another holds the claim and neither answered nor let go in time
    unknown,      // whether another runs cannot be told: `problem` says why
  };
  Outcome outcome = Outcome::busy;
  std::unique_ptr<SingleInstance> instance;
  std::string problem;  // names the path or name that stands in the way
};

// Becomes the one instance, or hands over to the running one. An instance
// that does not answer yet (one starting) or no longer does (one ending, as
// after a relaunch) is given `wait` to answer or let go. `before_asking` runs
// once, before the running instance is first asked to show its window.
InstanceStart start_single_instance(const std::string& support_folder,
                                    std::chrono::milliseconds wait,
                                    const std::function<void()>& before_asking = nullptr);

}  // namespace qev::proc
