// Linux only: the test measures the address space in /proc and relies on
// RLIMIT_AS, which Darwin does not enforce.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "core/worker_pool.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
TEST(WorkerPool, NoThreadAtAllIsARefusalNotACrash) {
  GTEST_SKIP() << "the address sanitizer needs more address space than the test leaves";
}
#else
// What the process has mapped, in bytes; 0 when unknown.
unsigned long mapped_bytes() {
  unsigned long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
}

// Exits 0 when the task was refused, 1 when accepted, 2 when it even ran,
// 3 when the limit could not be set.
[[noreturn]] void run_with_no_room_for_a_thread() {
  auto& pool = *new qev::WorkerPool(2, 4);
  unsigned long mapped = mapped_bytes();
  // A megabyte more than the process has mapped: less than any thread stack.
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = mapped + (1ul << 20);
  if (mapped == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
  bool ran = false;
  bool accepted = pool.try_run([&ran] { ran = true; });
  _exit(accepted ? (ran ? 2 : 1) : 0);
}

// In a fresh run of this binary, so that no earlier pool's threads (or the
// stacks the C library keeps from them) give the new thread room after all.
TEST(WorkerPool, NoThreadAtAllIsARefusalNotACrash) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_with_no_room_for_a_thread(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
