// Update benchmarks, printed side by side:
//  1. update_job_status while an update thread pushes log lines as fast as it
//     can, against the same call on an idle job: median and 99th percentile.
//  2. load_feed with feed source 1 answering, against one bare curl run of the
//     same URL: median of each and their ratio (target: at most 1.2).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/process.hpp"
#include "support/loopback_server.hpp"
#include "update/feed.hpp"
#include "update/job.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace qev::update;

double micros(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> samples, double p) {
  std::sort(samples.begin(), samples.end());
  auto index = static_cast<std::size_t>(p * static_cast<double>(samples.size() - 1));
  return samples[index];
}

std::vector<double> time_status_calls(UpdateState& state, int calls) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(calls));
  std::size_t sink = 0;
  for (int i = 0; i < calls; ++i) {
    auto start = Clock::now();
    sink += update_job_status(state).size();
    samples.push_back(micros(Clock::now() - start));
  }
  if (sink == 0) std::puts("(no status)");
  return samples;
}

void bench_status() {
  constexpr int kCalls = 50'000;
  UpdateState state;
  start_job(state, "starting", 4);
  // A full log, as after a long job.
  for (int i = 0; i < 100; ++i)
    job_push(state, "fetch", 12, "Downloading KELVO Desk 0.1.8… " + std::to_string(i));
  auto idle = time_status_calls(state, kCalls);

  std::atomic<bool> stop{false};
  std::atomic<long> pushes{0};
  std::thread pusher([&] {
    for (long i = 0; !stop; ++i) {
      job_push(state, "fetch", 12, "Downloading KELVO Desk 0.1.8… line " + std::to_string(i));
      ++pushes;
    }
  });
  auto busy = time_status_calls(state, kCalls);
  stop = true;
  pusher.join();

  std::printf("update_job_status, %d calls each (microseconds)\n", kCalls);
  std::printf("  %-32s median %8.2f   p99 %8.2f\n", "idle job", percentile(idle, 0.5),
              percentile(idle, 0.99));
  std::printf("  %-32s median %8.2f   p99 %8.2f   (%ld lines pushed meanwhile)\n",
              "while a thread pushes lines", percentile(busy, 0.5), percentile(busy, 0.99),
              pushes.load());
}

void bench_feed() {
  constexpr int kRuns = 40;
  qev::testing::LoopbackServer server;
  server.route(
      "/api/update/feed",
      {200,
       R"({"version":"0.1.8","dmg":"https://h/KELVO-Desk_0.1.8_aarch64.dmg","name":"KELVO Desk"})"});
  std::string url = server.url("/api/update/feed");
  std::string unreachable = "http://127.0.0.1:" + std::to_string(qev::testing::closed_port()) + "/";
  FeedSources sources{{url, unreachable, unreachable}};
  qev::Tools tools;
  tools.curl = "/usr/bin/curl";

  std::vector<double> feed_runs, curl_runs;
  for (int i = 0; i < kRuns; ++i) {
    auto start = Clock::now();
    auto loaded = load_feed(sources, tools);
    feed_runs.push_back(micros(Clock::now() - start));
    if (!loaded) {
      std::printf("load_feed failed: %s\n", loaded.error().c_str());
      return;
    }
    start = Clock::now();
    // Only the time counts here, not what curl answers.
    (void)qev::proc::run_capture({tools.curl, {"-fsSL", "--max-time", "8", url}});
    curl_runs.push_back(micros(Clock::now() - start));
  }
  double feed = percentile(feed_runs, 0.5), curl = percentile(curl_runs, 0.5);
  std::printf("\nfeed read, source 1 answering, %d runs each (milliseconds)\n", kRuns);
  std::printf("  %-32s median %8.2f\n", "load_feed", feed / 1000);
  std::printf("  %-32s median %8.2f\n", "bare curl -fsSL --max-time 8", curl / 1000);
  double ratio = feed / curl;
  std::printf("  ratio load_feed / curl: %.3f (target <= 1.2: %s)\n", ratio,
              ratio <= 1.2 ? "met" : "NOT met");
}

}  // namespace

int main() {
  bench_status();
  bench_feed();
}
