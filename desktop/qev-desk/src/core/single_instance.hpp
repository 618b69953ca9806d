#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qev::proc {

struct InstanceStart;

// One instance of the application per user: an exclusive lock on a file in
// the user's support folder, held for as long as the process lives (the
// system lets go of it however the process ends), and a local socket beside
// it on which the running instance hears a later start and shows its window.
class SingleInstance {
 public:
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Answers later starts on a thread of its own, which runs `later_start`
  // for each before answering it.
  void answer_later_starts(std::function<void()> later_start);
  // This instance is about to end: later starts wait for it to let go of the
  // lock instead of handing over to it. Safe to call more than once.
  void stop_answering();

 private:
  friend InstanceStart start_single_instance(const std::string&, std::chrono::milliseconds);
  SingleInstance(int lock, std::string socket_path);

  int lock_;
  int listener_ = -1;
  std::string socket_path_;
  std::atomic<bool> answering_{false};
  std::thread answers_;
};

struct InstanceStart {
  enum class Outcome {
    first,        // this process is the one instance: `instance` holds the lock
    handed_over,  // the running instance heard this start and shows its window
    busy,         // another holds the lock and neither answered nor let go in time
  };
  Outcome outcome = Outcome::busy;
  std::unique_ptr<SingleInstance> instance;
};

// Becomes the one instance, or hands over to the running one. An instance
// that no longer answers (one ending, as after a relaunch) is given `wait` to
// let go. A folder that cannot hold the lock counts as no other instance.
InstanceStart start_single_instance(const std::string& folder, std::chrono::milliseconds wait);

}  // namespace qev::proc
