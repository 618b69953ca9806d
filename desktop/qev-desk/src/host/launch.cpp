#include "host/launch.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <thread>

#include "core/guarded.hpp"
#include "core/text.hpp"
#include "host/executable_finder.hpp"
#include "host/host_stderr.hpp"
#include "host/loopback.hpp"
#include "host/probe.hpp"

namespace qev::host {
namespace {

constexpr std::size_t kKeptErrorChars = 800;
// Enough bytes for 800 characters of up to four bytes each; the tap keeps one
// more, which shows whether the cut splits a character.
constexpr std::size_t kKeptErrorBytes = 4 * kKeptErrorChars;
// A killed host's error output is awaited at most this long: a process it
// started may still hold the pipe open.
constexpr std::chrono::milliseconds kCollectDeadline{2000};

bool set_owned(HostState& state, bool value) {
  return state.owned.with([&](bool& owned) { owned = value; });
}

Result<void> use_remote(HostState& state, const std::string& candidate) {
  state.base_url.with(
      [&](std::string& url) { url = std::string(text::trim_trailing_slashes(candidate)); });
  if (auto port = candidate_port(candidate)) state.port.with([&](std::uint16_t& p) { p = *port; });
  if (!set_owned(state, false)) return Failure{kPoisonedLock};
  return {};
}

enum class Decision { reuse, start };

struct Choice {
  std::uint16_t port;
  Decision decision;
};

std::optional<Choice> scan_local_ports(const LaunchSettings& settings) {
  for (int port = kFirstLocalPort; port <= kLastLocalPort; ++port) {
    auto p = static_cast<std::uint16_t>(port);
    if (!loopback_port_taken(p, settings.connect_deadline)) return Choice{p, Decision::start};
    if (login_ok(settings.curl, local_base_url(p))) return Choice{p, Decision::reuse};
  }
  return std::nullopt;
}

std::string repository_root(const std::string& project_dir) {
  std::error_code error;
  auto root = std::filesystem::canonical(std::filesystem::path(project_dir) / "../..", error);
  if (error) return project_dir + "/../..";
  return root.string();
}

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool has_metadata(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Kills the host that did not come up, reaps it so no zombie stays behind,
// and keeps the start of its error output.
Result<void> give_up(proc::Child& child, ErrorTap& errors, const std::string& base) {
  child.kill();
  child.wait();
  std::string bytes = errors.first_bytes(kCollectDeadline);
  std::string_view readable = text::utf8_head(bytes, kKeptErrorBytes);
  std::string_view kept = text::is_valid_utf8(readable)
                              ? text::first_chars(readable, kKeptErrorChars)
                              : std::string_view{};
  return Failure{"Host spawned but /login did not answer on " + base + ". " + std::string(kept)};
}

void stop(proc::Child& child) {
  child.kill();
  child.wait();
}

// The started host answered: the application owns it from now on. When the
// state cannot record that, the host is stopped, as nothing could stop it later.
Result<void> keep(HostState& state, proc::Child child) {
  bool stored =
      state.child.with([&](std::optional<proc::Child>& slot) { slot = std::move(child); });
  if (!stored) {
    stop(child);
    return Failure{kPoisonedLock};
  }
  if (!set_owned(state, true)) {
    state.child.with([](std::optional<proc::Child>& slot) {
      if (slot) stop(*slot);
      slot.reset();
    });
    return Failure{kPoisonedLock};
  }
  return {};
}

// Probes until the host answers, ends, or the wait (pauses × pause, measured
// on the clock, not in probes) has run out. An answer counts only while the
// host is still running: otherwise something else answers on its port.
bool answered_in_time(const LaunchSettings& settings, proc::Child& child, const std::string& base) {
  auto deadline = std::chrono::steady_clock::now() + settings.pause * settings.pauses;
  for (;;) {
    if (login_ok(settings.curl, base)) return !child.try_wait();
    if (child.try_wait()) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(settings.pause);
  }
}

Result<void> start_host(HostState& state, const LaunchSettings& settings, std::uint16_t port) {
  std::string root = repository_root(settings.project_dir);
  std::string node = find_executable("node", settings.path, settings.home).value_or("node");
  std::string program = (std::filesystem::path(root) / "host/server.mjs").string();
  if (!is_regular_file(program)) return Failure{"host missing at " + program};
  if (!has_metadata(node) && std::filesystem::path(node).filename() == "node")
    return Failure{
        "Node.js is not on PATH. The portable app bundles Node; this is the repo-dev path."};

  proc::Command command{node, {program}};
  command.cwd = root;
  command.env = {{"QEV_DESK_PORT", std::to_string(port)},
                 {"QEV_DESK_BIND", "127.0.0.1"},
                 {"QEV_DESK_DESKTOP", "1"},
                 {"NODE_PATH", (std::filesystem::path(root) / "node_modules").string()}};
  // Its input is the app's lifeline: it closes when the app is gone, however
  // it ends, and the host then ends with its helpers, which share its group.
  command.in = proc::Stdio::pipe;
  command.out = proc::Stdio::null;
  command.err = proc::Stdio::pipe;
  command.stop_at_exit = true;
  command.own_group = true;
  auto spawned = proc::spawn(command);
  if (!spawned) return Failure{"failed to spawn host via " + node + ": " + spawned.error().text()};
  proc::Child& child = *spawned;
  auto errors = ErrorTap::start(child, kKeptErrorBytes + 1);

  std::string base = state.base();
  if (!answered_in_time(settings, child, base)) return give_up(child, *errors, base);
  return keep(state, std::move(child));
}

}  // namespace

std::vector<std::string> remote_candidates(const LaunchSettings& settings) {
  std::vector<std::string> candidates;
  if (settings.desk_host) candidates.push_back(*settings.desk_host);
  candidates.push_back(settings.office_mini);
  candidates.push_back(settings.cloud_worker);
  return candidates;
}

std::optional<std::uint16_t> candidate_port(std::string_view candidate) {
  auto colon = candidate.rfind(':');
  return text::parse_u16(colon == std::string_view::npos ? candidate : candidate.substr(colon + 1));
}

Result<void> ensure_host(HostState& state, const LaunchSettings& settings) {
  bool bundled = core::running_bundled(settings.executable);
  for (const std::string& candidate : remote_candidates(settings))
    if (login_ok(settings.curl, candidate)) return use_remote(state, candidate);
  if (bundled)
    return Failure{
        "Office Mini desk is not answering. The host lives on the Mini — this Mac is glass only."};

  auto choice = scan_local_ports(settings);
  if (!choice) return Failure{"ports 7480–7489 are busy with other processes"};
  state.set_live(choice->port);
  if (choice->decision == Decision::reuse) {
    if (!set_owned(state, false)) return Failure{kPoisonedLock};
    return {};
  }
  return start_host(state, settings, choice->port);
}

}  // namespace qev::host
