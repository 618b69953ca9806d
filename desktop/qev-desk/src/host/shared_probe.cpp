#include "host/shared_probe.hpp"

#include <map>
#include <mutex>
#include <vector>

#include "host/probe.hpp"

namespace qev::host {
namespace {

using Waiters = std::vector<std::function<void(ProbeAnswer)>>;

struct InFlight {
  std::mutex mutex;
  std::map<std::string, Waiters> probes;  // by curl and host
  std::size_t waiting = 0;
};

InFlight& in_flight() {
  static InFlight* flights = new InFlight;  // lives until exit; probes may end after main
  return *flights;
}

// The waiters of a probe, taken out so that a later caller starts a new one.
Waiters take(const std::string& key) {
  InFlight& flights = in_flight();
  std::lock_guard lock(flights.mutex);
  auto it = flights.probes.find(key);
  if (it == flights.probes.end()) return {};
  Waiters waiters = std::move(it->second);
  flights.probes.erase(it);
  flights.waiting -= waiters.size();
  return waiters;
}

void settle_all(const Waiters& waiters, ProbeAnswer answer) {
  for (const auto& settle : waiters) {
    try {
      settle(answer);
    } catch (...) {
      // One caller's failure must not leave the others unanswered.
    }
  }
}

}  // namespace

void join_login_probe(const std::string& curl, std::string_view base,
                      std::function<void(ProbeAnswer)> settle, const ProbeRunner& run,
                      std::size_t max_waiters) {
  std::string key = curl + '\n' + std::string(base);
  InFlight& flights = in_flight();
  bool refused = false, starts = false;
  {
    std::lock_guard lock(flights.mutex);
    if (flights.waiting >= max_waiters) {
      refused = true;
    } else {
      auto [it, fresh] = flights.probes.try_emplace(key);
      it->second.push_back(std::move(settle));
      ++flights.waiting;
      starts = fresh;
    }
  }
  if (refused) return settle(ProbeAnswer::refused);
  if (!starts) return;

  bool taken = run([curl, key, base = std::string(base)] {
    ProbeAnswer answer = ProbeAnswer::down;
    try {
      answer = login_ok(curl, base) ? ProbeAnswer::up : ProbeAnswer::down;
    } catch (...) {
      // Like any failed probe.
    }
    settle_all(take(key), answer);
  });
  if (!taken) settle_all(take(key), ProbeAnswer::refused);
}

}  // namespace qev::host
