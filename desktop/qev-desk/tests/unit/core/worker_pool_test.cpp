#include "core/worker_pool.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Pools live until exit, like their threads.
qev::WorkerPool& make_pool(std::size_t threads, std::size_t queued) {
  return *new qev::WorkerPool(threads, queued);
}

std::size_t thread_count() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(WorkerPool, ABlockedTaskNeverHoldsUpTheNext) {
  auto& pool = make_pool(2, 8);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<int> second;
  ASSERT_TRUE(pool.try_run([released] { released.wait(); }));
  ASSERT_TRUE(pool.try_run([&second] { second.set_value(2); }));
  auto answer = second.get_future();
  ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(answer.get(), 2);
  release.set_value();
}

TEST(WorkerPool, AFloodIsRefusedPastTheQueueAndNeverGrowsThePool) {
  auto& pool = make_pool(3, 5);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::size_t before = thread_count();
  int accepted = 0;
  for (int i = 0; i < 10000; ++i)
    accepted += pool.try_run([released, &ran] {
      released.wait();
      ++ran;
    });
  // Three running (or about to), five waiting; every other one refused.
  EXPECT_GE(accepted, 5);
  EXPECT_LE(accepted, 8);
  EXPECT_LE(thread_count(), before + 3);
  release.set_value();
  for (int i = 0; i < 200 && ran < accepted; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran, accepted);
  // Drained, it takes work again.
  std::promise<void> later;
  ASSERT_TRUE(pool.try_run([&later] { later.set_value(); }));
  EXPECT_EQ(later.get_future().wait_for(10s), std::future_status::ready);
}

TEST(WorkerPool, ATaskThatThrowsKeepsItsThread) {
  auto& pool = make_pool(1, 4);
  ASSERT_TRUE(pool.try_run([] { throw std::runtime_error("boom"); }));
  std::promise<void> next;
  ASSERT_TRUE(pool.try_run([&next] { next.set_value(); }));
  EXPECT_EQ(next.get_future().wait_for(10s), std::future_status::ready);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(WorkerPool, NoThreadAtAllIsARefusalNotACrash) {
  GTEST_SKIP() << "the address sanitizer needs more address space than the test leaves";
}
#else
TEST(WorkerPool, NoThreadAtAllIsARefusalNotACrash) {
  // In a child whose address space has no room for a thread's stack.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto& pool = make_pool(2, 4);
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    // A megabyte more than the child has mapped: less than any thread stack.
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * sysconf(_SC_PAGESIZE) + (1ul << 20);
    if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    bool ran = false;
    bool accepted = pool.try_run([&ran] { ran = true; });
    _exit(accepted ? 1 : ran ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child crashed";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

}  // namespace
