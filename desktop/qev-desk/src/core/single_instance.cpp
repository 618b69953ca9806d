#include "core/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>

namespace qev::proc {
namespace {

constexpr char kLockName[] = "instance.lock";
constexpr char kSocketName[] = "instance.sock";
constexpr char kShow[] = "show\n";
constexpr char kShown[] = "ok\n";
constexpr int kAnswerMs = 2000;
constexpr int kListenPollMs = 100;

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int new_socket() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

bool wait_for(int fd, short events, int ms) {
  pollfd one{fd, events, 0};
  return ::poll(&one, 1, ms) == 1 && (one.revents & events);
}

// Asks the running instance to show its window; true once it said it does.
bool ask_to_show(const std::string& socket_path) {
  auto address = address_of(socket_path);
  if (!address) return false;
  int fd = new_socket();
  if (fd < 0) return false;
  bool shown = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0 &&
      ::send(fd, kShow, sizeof kShow - 1, 0) == ssize_t(sizeof kShow - 1) &&
      wait_for(fd, POLLIN, kAnswerMs)) {
    char answer[sizeof kShown] = {};
    shown = ::recv(fd, answer, sizeof kShown - 1, 0) == ssize_t(sizeof kShown - 1) &&
            std::strcmp(answer, kShown) == 0;
  }
  ::close(fd);
  return shown;
}

int open_lock(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return ::open((folder + "/" + kLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

SingleInstance::SingleInstance(int lock, std::string socket_path)
    : lock_(lock), socket_path_(std::move(socket_path)) {}

SingleInstance::~SingleInstance() {
  stop_answering();
  ::close(lock_);
}

void SingleInstance::answer_later_starts(std::function<void()> later_start) {
  auto address = address_of(socket_path_);
  if (!address || answering_) return;
  int fd = new_socket();
  if (fd < 0) return;
  // Only the holder of the lock gets here: a socket left by an instance that
  // died is stale.
  ::unlink(socket_path_.c_str());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
      ::listen(fd, 8) != 0) {
    ::close(fd);
    return;
  }
  listener_ = fd;
  answering_ = true;
  answers_ = std::thread([this, later_start = std::move(later_start)] {
    while (answering_) {
      if (!wait_for(listener_, POLLIN, kListenPollMs)) continue;
      int caller = ::accept(listener_, nullptr, nullptr);
      if (caller < 0) continue;
      char asked[sizeof kShow] = {};
      if (wait_for(caller, POLLIN, kAnswerMs) &&
          ::recv(caller, asked, sizeof kShow - 1, 0) == ssize_t(sizeof kShow - 1) &&
          std::strcmp(asked, kShow) == 0 && answering_) {
        later_start();
        ::send(caller, kShown, sizeof kShown - 1, 0);
      }
      ::close(caller);
    }
  });
}

void SingleInstance::stop_answering() {
  if (!answering_.exchange(false)) return;
  if (answers_.joinable()) answers_.join();
  ::close(listener_);
  listener_ = -1;
  ::unlink(socket_path_.c_str());
}

InstanceStart start_single_instance(const std::string& folder, std::chrono::milliseconds wait) {
  using Outcome = InstanceStart::Outcome;
  int lock = open_lock(folder);
  if (lock < 0) return {Outcome::first, nullptr};
  std::string socket_path = folder + "/" + kSocketName;
  auto until = std::chrono::steady_clock::now() + wait;
  bool asked = false;
  while (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    if (!asked && ask_to_show(socket_path)) {
      ::close(lock);
      return {Outcome::handed_over, nullptr};
    }
    asked = true;
    if (std::chrono::steady_clock::now() >= until) {
      ::close(lock);
      return {Outcome::busy, nullptr};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {Outcome::first,
          std::unique_ptr<SingleInstance>(new SingleInstance(lock, std::move(socket_path)))};
}

}  // namespace qev::proc
