// Runs ensure_host N times, each with a fresh host state, with the given
// remote candidates and curl. Usage: ensure_host_bench_runner N CURL MINI WORKER
#include <cstdlib>
#include <iostream>

#include "host/launch.hpp"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: ensure_host_bench_runner N CURL MINI WORKER\n";
    return 2;
  }
  qev::host::LaunchSettings settings;
  settings.desk_host = std::nullopt;
  settings.curl = argv[2];
  settings.office_mini = argv[3];
  settings.cloud_worker = argv[4];
  int runs = std::atoi(argv[1]);
  for (int i = 0; i < runs; ++i) {
    qev::host::HostState state;
    if (auto ready = qev::host::ensure_host(state, settings); !ready) {
      std::cerr << ready.error() << "\n";
      return 1;
    }
    if (state.owned.with([](bool& owned) { return owned; }).value_or(true)) {
      std::cerr << "expected to reuse the running host\n";
      return 1;
    }
  }
  std::cout << "reused " << runs << " times\n";
}
