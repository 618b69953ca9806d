// Fixture for the /proc check's self-test: a portable source that reads /proc
// must be reported.
#include <fstream>
#include <string>

std::string own_status() {
  std::ifstream in("/proc/self/status");
  return std::string(std::istreambuf_iterator<char>(in), {});
}
