/*
 * Root only: binds and listens on the abstract Unix socket name the plain user's instance would
 * use, then starts that user's instance and expects it to report the name as held by another
 * user's program, neither handing over nor running.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>

#include "contender.hpp"
#include "core/build_settings.hpp"
#include "core/instance_claim.hpp"

namespace {

using qev::testing::Contender;
using qev::testing::kPlainUser;
using qev::testing::runs_as_root;
namespace fs = std::filesystem;

// Any user may bind any abstract name: one that takes another user's answers
// for them must not make their start hand over to it, nor run beside it.
TEST(SingleInstanceLinux, ANameHeldByAnotherUserIsReportedNotObeyed) {
  if (!runs_as_root()) GTEST_SKIP() << "needs root to start as another user";
  char pattern[] = "/tmp/qev-instance-XXXXXX";
  fs::path base = mkdtemp(pattern);
  ::chmod(base.c_str(), 0755);
  std::string support = (base / "Support").string();
  // The name joins the build identifier, the plain user's id and instance_key of the support
  // folder.
  std::string name = std::string(qev::build::kIdentifier) + "." + std::to_string(kPlainUser) + "." +
                     qev::proc::detail::instance_key(support);
  int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Leaving the first byte of sun_path zero makes the name abstract; the length counts that byte
  // and the name, with no terminator.
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(squatter, 8), 0);

  Contender start("start", support);
  EXPECT_EQ(start.line(),
            "unknown: its instance name @" + name + " is held by another user's program");
  ::close(squatter);
  fs::remove_all(base);
}

}  // namespace
