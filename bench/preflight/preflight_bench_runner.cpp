// Runs the preflight N times against a given home folder.
// Usage: preflight_bench_runner N HOME IDENTIFIER
#include <cstdlib>
#include <iostream>

#include "preflight/preflight.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: preflight_bench_runner N HOME IDENTIFIER\n";
    return 2;
  }
  qev::preflight::Settings settings;
  settings.home = argv[2];
  settings.identifier = argv[3];
  int runs = std::atoi(argv[1]);
  bool ok = true;
  for (int i = 0; i < runs; ++i) ok = qev::preflight::run(settings).ok && ok;
  std::cout << (ok ? "ok" : "not ok") << "\n";
}
