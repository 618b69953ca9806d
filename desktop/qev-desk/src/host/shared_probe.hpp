#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace qev::host {

// How many callers may wait on the probes in flight at once; past it a caller
// is refused rather than held, so a flood cannot grow memory without bound.
inline constexpr std::size_t kMaxProbeWaiters = 10'000;

enum class ProbeAnswer { up, down, refused };

// Takes the work of a new probe to run where it may block; false when it
// cannot take it.
using ProbeRunner = std::function<bool(std::function<void()>)>;

// `login_ok` of `base`, without holding the caller: a caller that arrives
// while a probe of the same host is in flight joins it; otherwise a new probe
// is handed to `run`. `settle` is called exactly once: with the probe's answer
// on the thread that ran it, or with `refused` (at once when the waiters are
// at the bound; for every joined caller when `run` would not take the probe).
// A caller that comes after a probe ended starts a new one.
void join_login_probe(const std::string& curl, std::string_view base,
                      std::function<void(ProbeAnswer)> settle, const ProbeRunner& run,
                      std::size_t max_waiters = kMaxProbeWaiters);

}  // namespace qev::host
