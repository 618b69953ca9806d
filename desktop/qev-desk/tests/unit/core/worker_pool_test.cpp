/*
 * Exercises the worker pool through try_run, which either accepts a task or refuses it. Tests hold
 * workers on a shared future to fill the fixed threads and the bounded queue, then release them.
 * They check that a refused task is never run on an extra thread, that queued work still runs, and
 * that a throwing task does not cost the pool its thread.
 */
#include "core/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Pools live until exit, like their threads.
qev::WorkerPool& make_pool(std::size_t threads, std::size_t queued) {
  return *new qev::WorkerPool(threads, queued);
}

TEST(WorkerPool, ABlockedTaskNeverHoldsUpTheNext) {
  auto& pool = make_pool(2, 8);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<int> second;
  // The first task holds one of the two threads until release, so the second can only finish on
  // the other.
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
  std::atomic<int> started{0};
  std::atomic<int> ran{0};
  std::mutex mutex;
  std::set<std::thread::id> threads;
  auto task = [&, released] {
    {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    ++started;
    released.wait();
    ++ran;
  };
  // Three tasks hold the three threads; only then is the queue's bound exact.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(pool.try_run(task));
  // Poll for up to ten seconds until all three workers have started, so that no task from the
  // flood is taken straight by a free thread.
  for (int i = 0; i < 1000 && started < 3; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(started, 3);
  int queued = 0;
  // With every thread held, each try_run that returns true took a queue slot, so exactly five of
  // the ten thousand calls are accepted.
  for (int i = 0; i < 10000; ++i) queued += pool.try_run(task);
  EXPECT_EQ(queued, 5);
  release.set_value();
  for (int i = 0; i < 1000 && ran < 3 + queued; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(ran, 3 + queued);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(threads.size(), 3u) << "the flood ran on threads beyond the pool's three";
  }
  // Drained, it takes work again.
  std::promise<void> later;
  // A task accepted after the flood shows that refusals left no lasting mark on the pool.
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

}  // namespace
