/*
 * Tests start_single_instance, whose outcome is first with an instance to keep, handed_over once a
 * running instance has answered, or busy when one holds the lock without answering within the
 * wait. The first instance answers later starts only after answer_later_starts; stop_answering
 * stops the answers, and resetting the instance lets the lock go. Contender runs a start as a
 * separate process, as the plain user when the tests run as root, for the cases with broken lock
 * paths and killed instances.
 */
#include "core/single_instance.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "contender.hpp"

namespace {

using namespace std::chrono_literals;
using qev::proc::InstanceStart;
using qev::proc::start_single_instance;
using Outcome = InstanceStart::Outcome;
using qev::testing::Contender;
using qev::testing::kPlainUser;
using qev::testing::runs_as_root;
namespace fs = std::filesystem;

std::string fresh_folder() {
  char name[] = "/tmp/qev-instance-XXXXXX";
  return std::string(mkdtemp(name)) + "/Support";
}

// A later start yields first (the running one may then take the focus), and
// only then asks it to show; the first start has no one to yield to.
TEST(SingleInstance, ALaterStartHandsOverToTheRunningOne) {
  std::string folder = fresh_folder();
  std::vector<int> yielded_when_shown;
  std::atomic<int> shown = 0;
  auto yield = [&] { yielded_when_shown.push_back(shown); };
  // The 0 ms wait and the first outcome leave yield uncalled here.
  InstanceStart first = start_single_instance(folder, 0ms, yield);
  ASSERT_EQ(first.outcome, Outcome::first);
  ASSERT_TRUE(first.instance);
  // The callback runs once for each later start that hands over; before this call no later start
  // is answered.
  first.instance->answer_later_starts([&] { ++shown; });

  for (int start = 1; start <= 2; ++start) {
    InstanceStart later = start_single_instance(folder, 5s, yield);
    EXPECT_EQ(later.outcome, Outcome::handed_over);
    EXPECT_FALSE(later.instance);
    EXPECT_EQ(shown, start);
  }
  // Two entries show the first start never yielded; 0 and then 1 show each later start yielded
  // before its show was counted.
  EXPECT_EQ(yielded_when_shown, (std::vector<int>{0, 1}));
}

TEST(SingleInstance, AnEndingInstanceIsWaitedForWithinABound) {
  std::string folder = fresh_folder();
  InstanceStart first = start_single_instance(folder, 0ms);
  ASSERT_EQ(first.outcome, Outcome::first);
  first.instance->answer_later_starts([] {});
  // The lock stays held, but later starts get no answer.
  first.instance->stop_answering();

  auto asked = std::chrono::steady_clock::now();
  // With nobody answering, a 300 ms wait ends in busy instead of blocking.
  EXPECT_EQ(start_single_instance(folder, 300ms).outcome, Outcome::busy);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << "the wait is bounded";

  // The instance lets go of its lock 200 ms into the next start's 5 s wait, so that start becomes
  // first.
  std::thread ending([&] {
    std::this_thread::sleep_for(200ms);
    first.instance.reset();
  });
  InstanceStart relaunched = start_single_instance(folder, 5s);
  ending.join();
  EXPECT_EQ(relaunched.outcome, Outcome::first) << "the lock is taken once it is let go";
  EXPECT_TRUE(relaunched.instance);
}

TEST(SingleInstance, ASocketLeftByADeadInstanceIsNoObstacle) {
  std::string folder = fresh_folder();
  std::filesystem::create_directories(folder);
  // What a crashed instance leaves: a socket file nobody listens on.
  std::string stale = folder + "/instance.sock";
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, stale.c_str());
  // After close the socket file stays on disk with nobody listening on it.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);

  // The next start must get past the stale file and listen, as the handed-over start after it
  // shows.
  InstanceStart next = start_single_instance(folder, 1s);
  ASSERT_EQ(next.outcome, Outcome::first);
  std::atomic<int> shown = 0;
  next.instance->answer_later_starts([&] { ++shown; });
  EXPECT_EQ(start_single_instance(folder, 1s).outcome, Outcome::handed_over);
  EXPECT_EQ(shown, 1);
}

// A support folder for starts of the plain user when the tests run as root,
// in a folder that user can reach; removed with it.
class SupportFolder {
 public:
  // As root the support folder is given to the plain user, so the starts made as that user own it.
  SupportFolder() {
    char name[] = "/tmp/qev-instance-XXXXXX";
    base_ = mkdtemp(name);
    ::chmod(base_.c_str(), 0755);
    path_ = base_ / "Support";
    fs::create_directories(path_);
    if (runs_as_root()) {
      EXPECT_EQ(::chown(path_.c_str(), kPlainUser, kPlainUser), 0);
    }
  }
  ~SupportFolder() {
    ::chmod(path_.c_str(), 0755);
    fs::remove_all(base_);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path base_;
  fs::path path_;
};

struct BadLockPath {
  const char* name;
  // Leaves the path an earlier version locked, support/instance.lock, or its
  // folder, in a state its user cannot use: what root, a sudo run or a
  // mistake leaves.
  void (*make)(const fs::path& support);
};

void PrintTo(const BadLockPath& c, std::ostream* os) {
  *os << c.name;
}

class SingleInstanceBadLockPath : public ::testing::TestWithParam<BadLockPath> {};

// Whatever the lock path holds, the first start still becomes first, and the second hands over to
// it, which then reports the show.
TEST_P(SingleInstanceBadLockPath, NeverLetsASecondInstanceRun) {
  SupportFolder support;
  GetParam().make(support.path());
  Contender first("start", support.path());
  ASSERT_EQ(first.line(), "first");
  Contender second("start", support.path());
  EXPECT_EQ(second.line(), "handed_over");
  EXPECT_EQ(first.line(), "shown");
}

INSTANTIATE_TEST_SUITE_P(
    SingleInstance, SingleInstanceBadLockPath,
    ::testing::Values(BadLockPath{"AFileItsUserCannotOpen",
                                  [](const fs::path& support) {
                                    std::ofstream(support / "instance.lock") << "";
                                    // Root's own file, or one without any permission.
                                    ::chmod((support / "instance.lock").c_str(),
                                            runs_as_root() ? 0600 : 0);
                                  }},
                      BadLockPath{"AFolder",
                                  [](const fs::path& support) {
                                    // A folder with a file in it, which the lock code reports
                                    // instead of removing it.
                                    fs::create_directories(support / "instance.lock");
                                    std::ofstream(support / "instance.lock/kept") << "";
                                  }},
                      BadLockPath{"ADanglingLink",
                                  [](const fs::path& support) {
                                    fs::create_symlink("/nonexistent/qev-instance.lock",
                                                       support / "instance.lock");
                                  }},
                      BadLockPath{"AReadOnlyFolder",
                                  [](const fs::path& support) { ::chmod(support.c_str(), 0555); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A start killed outright cleans nothing up, yet the next start is first and the one after hands
// over to it.
TEST(SingleInstance, AnInstanceKilledOutrightNeverStopsTheNextStart) {
  SupportFolder support;
  Contender killed("start", support.path());
  ASSERT_EQ(killed.line(), "first");
  killed.kill();
  Contender next("start", support.path());
  EXPECT_EQ(next.line(), "first");
  Contender later("start", support.path());
  EXPECT_EQ(later.line(), "handed_over");
}

// Each support folder has its own instance, so a start in another folder is also first.
TEST(SingleInstance, OtherSupportFoldersAreOtherInstances) {
  SupportFolder one, other;
  InstanceStart first = start_single_instance(one.path(), 0ms);
  ASSERT_EQ(first.outcome, Outcome::first);
  first.instance->answer_later_starts([] {});
  EXPECT_EQ(start_single_instance(other.path(), 0ms).outcome, Outcome::first);
  // The same folder, however it is written.
  EXPECT_EQ(start_single_instance(one.path().string() + "//.", 0ms).outcome, Outcome::handed_over);
}

}  // namespace
