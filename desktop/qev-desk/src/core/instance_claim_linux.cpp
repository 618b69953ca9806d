#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/build_settings.hpp"
#include "core/instance_claim.hpp"
#include "core/sys_error.hpp"

namespace qev::proc::detail {
namespace {

constexpr int kBacklog = 8;
constexpr timeval kConnectTimeout{2, 0};

// An abstract socket: a name in the kernel, never a file, held by the socket
// bound to it and let go when that socket closes, however the process ends.
struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

std::string instance_name(const std::string& support_folder) {
  return std::string(build::kIdentifier) + "." + std::to_string(::geteuid()) + "." +
         instance_key(support_folder);
}

AbstractAddress abstract_address(const std::string& name) {
  AbstractAddress out;
  out.address.sun_family = AF_UNIX;
  std::size_t size = std::min(name.size(), sizeof out.address.sun_path - 1);
  std::memcpy(out.address.sun_path + 1, name.data(), size);
  out.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
  return out;
}

// As the system tools show it.
std::string shown_name(const std::string& name) {
  return "@" + name;
}

// The bound, listening socket is both the claim and the door later starts
// knock on. Shut for reading, it refuses them while the name stays held.
class AbstractSocketClaim final : public InstanceClaim {
 public:
  explicit AbstractSocketClaim(int fd) : fd_(fd) {}
  ~AbstractSocketClaim() override { ::close(fd_); }
  int listen() override { return listening_ ? fd_ : -1; }
  void stop_listening() override {
    if (listening_) ::shutdown(fd_, SHUT_RD);
    listening_ = false;
  }

 private:
  int fd_;
  bool listening_ = true;
};

int stream_socket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

}  // namespace

ClaimAttempt try_claim(const std::string& support_folder) {
  std::string name = instance_name(support_folder);
  int fd = stream_socket();
  if (fd < 0)
    return {nullptr, "its instance name " + shown_name(name) +
                         " cannot be taken: " + SysError{errno}.text()};
  AbstractAddress address = abstract_address(name);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 &&
      ::listen(fd, kBacklog) == 0)
    return {std::make_unique<AbstractSocketClaim>(fd), std::nullopt};
  int error = errno;
  ::close(fd);
  if (error == EADDRINUSE) return {};
  return {nullptr,
          "its instance name " + shown_name(name) + " cannot be taken: " + SysError{error}.text()};
}

// Any user can bind any abstract name, so what answers must be this user's.
HolderConnection connect_to_holder(const std::string& support_folder) {
  std::string name = instance_name(support_folder);
  int fd = stream_socket();
  if (fd < 0) return {};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kConnectTimeout, sizeof kConnectTimeout);
  AbstractAddress address = abstract_address(name);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    ::close(fd);
    return {};
  }
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
    ::close(fd);
    return {-1, "its instance name " + shown_name(name) + " is held by another user's program"};
  }
  return {fd, std::nullopt};
}

}  // namespace qev::proc::detail
