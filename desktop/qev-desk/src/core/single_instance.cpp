/*
 * Keeps one running instance per support folder. start_single_instance loops: it tries to take the
 * claim, and when another process holds it, asks that process over a local socket to show its
 * window ("show\n", expecting "ok\n"), retrying every 50 ms until the wait runs out. The holder's
 * SingleInstance answers on a thread started by answer_later_starts, which accepts callers, runs
 * the callback for a valid request and replies. stop_answering clears the atomic flag that thread
 * loops on, joins it and stops listening on the claim.
 */
#include "core/single_instance.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace qev::proc {
namespace {

constexpr char kShow[] = "show\n";
constexpr char kShown[] = "ok\n";
// Both the asker and the answerer give the other side this long to send its line.
constexpr int kAnswerMs = 2000;
// Also bounds how long stop_answering waits for the thread to notice the flag, unless a caller is
// being served.
constexpr int kListenPollMs = 100;
constexpr auto kRetry = std::chrono::milliseconds(50);

// True only when poll reports this descriptor with one of the requested events; a timeout or error
// gives false.
bool wait_for(int fd, short events, int ms) {
  pollfd one{fd, events, 0};
  return ::poll(&one, 1, ms) == 1 && (one.revents & events);
}

struct Asked {
  bool shown = false;
  std::optional<std::string> problem;
};

// Asks the running instance to show its window; shown once it said it does.
Asked ask_to_show(const std::string& support_folder) {
  // No descriptor and a problem means the caller cannot tell and reports unknown. No descriptor
  // and no problem means not shown, so the caller retries.
  detail::HolderConnection holder = detail::connect_to_holder(support_folder);
  if (holder.fd < 0) return {false, holder.problem};
  int fd = holder.fd;
  bool shown = false;
  if (::send(fd, kShow, sizeof kShow - 1, 0) == ssize_t(sizeof kShow - 1) &&
      wait_for(fd, POLLIN, kAnswerMs)) {
    // The buffer is one longer than the reply and zeroed, so strcmp sees a terminated string; a
    // short or different reply leaves shown false.
    char answer[sizeof kShown] = {};
    shown = ::recv(fd, answer, sizeof kShown - 1, 0) == ssize_t(sizeof kShown - 1) &&
            std::strcmp(answer, kShown) == 0;
  }
  ::close(fd);
  // A holder that closes without answering yields no problem and not shown, which makes the caller
  // retry.
  return {shown, std::nullopt};
}

}  // namespace

namespace detail {

// FNV-1a over the folder's canonical path: fixed by its definition, so every
// build names the same folder's claim alike. The folder need not exist yet.
std::string instance_key(const std::string& support_folder) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::weakly_canonical(support_folder, error);
  if (error) folder = std::filesystem::path(support_folder).lexically_normal();
  // Trailing slashes are dropped, keeping a lone "/", so "/x/" and "/x" get the same key.
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // The standard 64-bit FNV offset basis and prime.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : text) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  char digits[17];
  // 16 hex digits plus the terminator exactly fill the buffer.
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

}  // namespace detail

SingleInstance::SingleInstance(std::unique_ptr<detail::InstanceClaim> claim)
    : claim_(std::move(claim)) {}

SingleInstance::~SingleInstance() {
  stop_answering();
}

void SingleInstance::answer_later_starts(std::function<void()> later_start) {
  // A second call while answering does nothing, and the new callback is dropped.
  if (answering_) return;
  int listener = claim_->listen();
  // Without a listener nothing answers, and later starts keep retrying until they report busy.
  if (listener < 0) return;
  answering_ = true;
  // The thread uses this object, so the destructor stops and joins it before claim_ goes away.
  answers_ = std::thread([this, listener, later_start = std::move(later_start)] {
    while (answering_) {
      if (!wait_for(listener, POLLIN, kListenPollMs)) continue;
      int caller = ::accept(listener, nullptr, nullptr);
      if (caller < 0) continue;
      char asked[sizeof kShow] = {};
      if (wait_for(caller, POLLIN, kAnswerMs) &&
          ::recv(caller, asked, sizeof kShow - 1, 0) == ssize_t(sizeof kShow - 1) &&
          std::strcmp(asked, kShow) == 0 && answering_) {
        // The flag is checked again so a request that arrives after stop_answering is not
        // answered; that caller then gets no reply and retries.
        later_start();
        ::send(caller, kShown, sizeof kShown - 1, 0);
      }
      ::close(caller);
    }
  });
}

void SingleInstance::stop_answering() {
  // exchange lets only the call that cleared the flag join, while stop_listening runs on every
  // call.
  if (answering_.exchange(false) && answers_.joinable()) answers_.join();
  claim_->stop_listening();
}

InstanceStart start_single_instance(const std::string& support_folder,
                                    std::chrono::milliseconds wait,
                                    const std::function<void()>& before_asking) {
  using Outcome = InstanceStart::Outcome;
  auto until = std::chrono::steady_clock::now() + wait;
  bool asked_before = false;
  for (;;) {
    detail::ClaimAttempt attempt = detail::try_claim(support_folder);
    if (attempt.held)
      return {Outcome::first,
              std::unique_ptr<SingleInstance>(new SingleInstance(std::move(attempt.held))),
              {}};
    if (attempt.problem) return {Outcome::unknown, nullptr, *attempt.problem};
    // The exchange sets the flag, so before_asking runs at most once across all retries.
    if (before_asking && !std::exchange(asked_before, true)) before_asking();
    Asked asked = ask_to_show(support_folder);
    if (asked.shown) return {Outcome::handed_over, nullptr, {}};
    if (asked.problem) return {Outcome::unknown, nullptr, *asked.problem};
    // The deadline is checked only after an ask, so even a zero wait asks once.
    if (std::chrono::steady_clock::now() >= until) return {Outcome::busy, nullptr, {}};
    std::this_thread::sleep_for(kRetry);
  }
}

}  // namespace qev::proc
