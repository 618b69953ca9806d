// Stands in for the app in the launch tests: finds or starts a desk host as
// the app does, prints "ready" (or "failed: " and the message), and then
// lives until it is killed, at most a minute.
//   launching_app PROJECT_DIR PATH
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "host/launch.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: launching_app PROJECT_DIR PATH\n");
    return 2;
  }
  qev::host::LaunchSettings settings;
  settings.desk_host = std::nullopt;
  // Port 1 refuses at once: no remote host answers.
  settings.office_mini = "http://127.0.0.1:1";
  settings.cloud_worker = "http://127.0.0.1:1";
  settings.executable = "/work/build/desktop/qev-desk/qev-desk";
  settings.project_dir = argv[1];
  settings.path = argv[2];
  settings.home = std::nullopt;
  settings.pause = std::chrono::milliseconds(20);
  settings.pauses = 500;
  qev::host::HostState state;
  auto ready = qev::host::ensure_host(state, settings);
  std::printf("%s\n", ready ? "ready" : ("failed: " + ready.error()).c_str());
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::minutes(1));
  return 0;
}
