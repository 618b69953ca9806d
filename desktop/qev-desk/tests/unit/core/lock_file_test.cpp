#include "core/lock_file.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "contender.hpp"

namespace {

using qev::proc::LockFileAttempt;
using qev::proc::try_lock_file;
using qev::testing::Contender;
using qev::testing::kPlainUser;
using qev::testing::runs_as_root;
namespace fs = std::filesystem;

// A folder of the plain user's when the tests run as root, in a folder that
// user can reach; removed with it.
class LockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/qev-lock-XXXXXX";
    base_ = mkdtemp(name);
    ::chmod(base_.c_str(), 0755);
    folder_ = base_ / "T";
    fs::create_directories(folder_);
    if (runs_as_root()) {
      ASSERT_EQ(::chown(folder_.c_str(), kPlainUser, kPlainUser), 0);
    }
    lock_ = folder_ / "app.lock";
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_, folder_, lock_;
};

struct Held {
  explicit Held(LockFileAttempt attempt) : attempt(std::move(attempt)) {}
  ~Held() {
    if (attempt.fd >= 0) ::close(attempt.fd);
  }
  LockFileAttempt attempt;
};

bool is_regular_file_of_its_own(const fs::path& path) {
  return fs::is_regular_file(fs::symlink_status(path));
}

TEST_F(LockFolder, OneHolderAtATime) {
  Held first(try_lock_file(lock_));
  ASSERT_GE(first.attempt.fd, 0);
  Held second(try_lock_file(lock_));
  EXPECT_EQ(second.attempt.fd, -1);
  EXPECT_EQ(second.attempt.problem, std::nullopt);
  ::close(std::exchange(first.attempt.fd, -1));
  Held third(try_lock_file(lock_));
  EXPECT_GE(third.attempt.fd, 0) << "a lock let go of is free again";
}

// What stands in the way is removed, never followed, and a lock file made in
// its place.
TEST_F(LockFolder, WhatStandsInTheWayIsReplaced) {
  fs::path elsewhere = base_ / "elsewhere";
  std::ofstream(elsewhere) << "kept";
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"an empty folder", [&] { fs::create_directory(lock_); }},
      {"a dangling link", [&] { fs::create_symlink(base_ / "nowhere/app.lock", lock_); }},
      {"a link to another file", [&] { fs::create_symlink(elsewhere, lock_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    Held held(try_lock_file(lock_));
    EXPECT_GE(held.attempt.fd, 0);
    EXPECT_EQ(held.attempt.problem, std::nullopt);
    EXPECT_TRUE(is_regular_file_of_its_own(lock_));
    fs::remove(lock_);
  }
  EXPECT_FALSE(fs::exists(base_ / "nowhere"));
  std::string kept;
  std::ifstream(elsewhere) >> kept;
  EXPECT_EQ(kept, "kept");
}

// Root's file, or one without any permission: the plain user replaces it,
// which only its folder's owner may.
TEST_F(LockFolder, AFileItsUserCannotOpenIsReplaced) {
  std::ofstream(lock_) << "";
  ::chmod(lock_.c_str(), runs_as_root() ? 0600 : 0);
  Contender holder("lock", lock_);
  EXPECT_EQ(holder.line(), "held");
  Contender later("lock", lock_);
  EXPECT_EQ(later.line(), "taken");
}

TEST_F(LockFolder, AFolderWithSomethingInItIsReportedAndKept) {
  fs::create_directory(lock_);
  std::ofstream(lock_ / "notes") << "";
  Held held(try_lock_file(lock_));
  EXPECT_EQ(held.attempt.fd, -1);
  EXPECT_EQ(held.attempt.problem, "its lock " + lock_.string() + " is a folder that is not empty");
  EXPECT_TRUE(fs::exists(lock_ / "notes"));
}

// Starts that find the path broken at the same moment repair it once: one
// holds the lock, every other finds it taken.
TEST_F(LockFolder, StartsRepairingAtOnceEndWithOneHolder) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    fs::remove(lock_);
    fs::create_symlink(base_ / "nowhere", lock_);
    std::vector<LockFileAttempt> attempts(6);
    std::vector<std::thread> starts;
    std::atomic<bool> go = false;
    for (auto& attempt : attempts)
      starts.emplace_back([&] {
        while (!go) std::this_thread::yield();
        attempt = try_lock_file(lock_);
      });
    go = true;
    for (auto& start : starts) start.join();
    int holders = 0;
    for (auto& attempt : attempts) {
      EXPECT_EQ(attempt.problem, std::nullopt);
      if (attempt.fd >= 0) ++holders;
    }
    EXPECT_EQ(holders, 1);
    for (auto& attempt : attempts)
      if (attempt.fd >= 0) ::close(attempt.fd);
  }
}

}  // namespace
