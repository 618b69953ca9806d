#include "core/single_instance.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qev::proc::InstanceStart;
using qev::proc::start_single_instance;
using Outcome = InstanceStart::Outcome;

std::string fresh_folder() {
  char name[] = "/tmp/qev-instance-XXXXXX";
  return std::string(mkdtemp(name)) + "/Support";
}

TEST(SingleInstance, ALaterStartHandsOverToTheRunningOne) {
  std::string folder = fresh_folder();
  InstanceStart first = start_single_instance(folder, 0ms);
  ASSERT_EQ(first.outcome, Outcome::first);
  ASSERT_TRUE(first.instance);
  std::atomic<int> shown = 0;
  first.instance->answer_later_starts([&] { ++shown; });

  for (int start = 1; start <= 2; ++start) {
    InstanceStart later = start_single_instance(folder, 5s);
    EXPECT_EQ(later.outcome, Outcome::handed_over);
    EXPECT_FALSE(later.instance);
    EXPECT_EQ(shown, start);
  }
}

TEST(SingleInstance, AnEndingInstanceIsWaitedForWithinABound) {
  std::string folder = fresh_folder();
  InstanceStart first = start_single_instance(folder, 0ms);
  ASSERT_EQ(first.outcome, Outcome::first);
  first.instance->answer_later_starts([] {});
  first.instance->stop_answering();

  auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(start_single_instance(folder, 300ms).outcome, Outcome::busy);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << "the wait is bounded";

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
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);

  InstanceStart next = start_single_instance(folder, 1s);
  ASSERT_EQ(next.outcome, Outcome::first);
  std::atomic<int> shown = 0;
  next.instance->answer_later_starts([&] { ++shown; });
  EXPECT_EQ(start_single_instance(folder, 1s).outcome, Outcome::handed_over);
  EXPECT_EQ(shown, 1);
}

}  // namespace
