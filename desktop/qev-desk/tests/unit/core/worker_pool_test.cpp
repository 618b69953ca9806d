#include "worker_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

TEST(WorkerPool, ABlockedTaskNeverHoldsUpTheNext) {
  // Its threads live until exit, so the pool does too.
  static qev::WorkerPool& pool = *new qev::WorkerPool;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<int> second;
  pool.run([released] { released.wait(); });
  pool.run([&second] { second.set_value(2); });
  auto answer = second.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), 2);
  release.set_value();
}

}  // namespace
