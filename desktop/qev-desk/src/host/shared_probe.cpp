#include "host/shared_probe.hpp"

#include <future>
#include <map>
#include <mutex>

#include "host/probe.hpp"

namespace qev::host {

bool shared_login_ok(const std::string& curl, std::string_view base) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_future<bool>> in_flight;

  std::string key = curl + '\n' + std::string(base);
  std::promise<bool> mine;
  std::shared_future<bool> answer;
  {
    std::lock_guard lock(mutex);
    auto it = in_flight.find(key);
    if (it != in_flight.end()) {
      answer = it->second;
    } else {
      in_flight.emplace(key, mine.get_future().share());
    }
  }
  if (answer.valid()) return answer.get();

  // The entry goes before the answer is given: a caller that comes after the
  // probe has ended must start a new one, not take this answer.
  auto settle = [&] {
    std::lock_guard lock(mutex);
    in_flight.erase(key);
  };
  bool up = false;
  try {
    up = login_ok(curl, base);
  } catch (...) {
    // Waiters get false like any failed probe; the thrower sees its error.
    settle();
    mine.set_value(false);
    throw;
  }
  settle();
  mine.set_value(up);
  return up;
}

}  // namespace qev::host
