#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/build_settings.hpp"
#include "core/instance_claim.hpp"
#include "core/lock_file.hpp"

namespace qev::proc::detail {
namespace {

constexpr int kBacklog = 8;
constexpr timeval kConnectTimeout{2, 0};

// The user's own temporary folder, which the system makes for the user alone
// (mode 0700) and which a run under sudo does not share; it ends with "/".
std::optional<std::string> user_temp_folder() {
  char buffer[1024];
  std::size_t size = ::confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
  if (size == 0 || size > sizeof buffer) return std::nullopt;
  return std::string(buffer);
}

std::string claim_stem(const std::string& temp_folder, const std::string& support_folder) {
  return temp_folder + build::kIdentifier + "." + instance_key(support_folder);
}

std::optional<sockaddr_un> address_of(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int stream_socket() {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// The lock file is the claim; a socket beside it is the door later starts
// knock on, there only while this instance answers.
class LockFileClaim final : public InstanceClaim {
 public:
  LockFileClaim(int lock, std::string socket_path)
      : lock_(lock), socket_path_(std::move(socket_path)) {}
  ~LockFileClaim() override {
    stop_listening();
    ::close(lock_);
  }

  int listen() override {
    if (listener_ >= 0 || stopped_) return listener_;
    auto address = address_of(socket_path_);
    if (!address) return -1;
    int fd = stream_socket();
    if (fd < 0) return -1;
    // Only the holder of the lock gets here: what is at the socket's path was
    // left by an instance that died.
    std::error_code ignored;
    std::filesystem::remove(socket_path_, ignored);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd, kBacklog) != 0) {
      ::close(fd);
      return -1;
    }
    listener_ = fd;
    return listener_;
  }

  void stop_listening() override {
    stopped_ = true;
    if (listener_ < 0) return;
    ::close(listener_);
    listener_ = -1;
    ::unlink(socket_path_.c_str());
  }

 private:
  int lock_;
  std::string socket_path_;
  int listener_ = -1;
  bool stopped_ = false;
};

}  // namespace

ClaimAttempt try_claim(const std::string& support_folder) {
  auto temp = user_temp_folder();
  if (!temp) return {nullptr, "the system gives no temporary folder of this user for its lock"};
  std::string stem = claim_stem(*temp, support_folder);
  LockFileAttempt lock = try_lock_file(stem + ".lock");
  if (lock.fd >= 0) return {std::make_unique<LockFileClaim>(lock.fd, stem + ".sock"), std::nullopt};
  return {nullptr, lock.problem};
}

HolderConnection connect_to_holder(const std::string& support_folder) {
  auto temp = user_temp_folder();
  if (!temp) return {};
  auto address = address_of(claim_stem(*temp, support_folder) + ".sock");
  if (!address) return {};
  int fd = stream_socket();
  if (fd < 0) return {};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kConnectTimeout, sizeof kConnectTimeout);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    ::close(fd);
    return {};
  }
  return {fd, std::nullopt};
}

}  // namespace qev::proc::detail
