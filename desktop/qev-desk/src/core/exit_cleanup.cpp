#include "core/exit_cleanup.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace qev::proc {
namespace {

// What to signal for each listed child: its pid, or for a child that leads a
// process group of its own the negated pid, which names the group. Plain
// atomics, so that a crash handler can read them without a lock.
std::array<std::atomic<pid_t>, 32> listed_children{};
std::mutex listing;
bool ending = false;
std::vector<std::string> listed_files;
std::map<std::uint64_t, Command> listed_commands;
std::uint64_t last_listed_command = 0;

// How long the end of the application waits for killed children to be gone.
constexpr auto kEndDeadline = kStopBound;

// Runs the commands listed for the end, all within one bound: a command still
// running when it passes is killed.
void run_listed_commands(std::map<std::uint64_t, Command> commands) {
  std::vector<Child> running;
  for (auto& [listed, command] : commands) {
    command.in = command.out = command.err = Stdio::null;
    command.stop_at_exit = false;
    auto started = spawn(command);
    if (started) running.push_back(std::move(started).value());
  }
  auto deadline = std::chrono::steady_clock::now() + kEndDeadline;
  for (Child& child : running) {
    while (!child.try_wait() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    child.kill();
    child.wait();
  }
}

bool ended(pid_t pid) {
  siginfo_t info{};
  int result = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  return result != 0 || info.si_pid == pid;
}

void kill_listed_children() {
  for (auto& slot : listed_children)
    if (pid_t target = slot.load(); target != 0) ::kill(target, SIGKILL);
}

void on_crash(int signal) {
  kill_listed_children();
  ::raise(signal);
}

}  // namespace

namespace detail {

std::unique_lock<std::mutex> lock_listing() {
  return std::unique_lock<std::mutex>(listing);
}

bool application_ending() {
  return ending;
}

bool list_child(pid_t pid, bool group) {
  for (auto& slot : listed_children) {
    if (slot.load() == 0) {
      slot.store(group ? -pid : pid);
      return true;
    }
  }
  return false;
}

void unlist_child(pid_t pid) {
  for (auto& slot : listed_children)
    if (pid_t target = slot.load(); target == pid || target == -pid) slot.store(0);
}

}  // namespace detail

void end_of_application() {
  std::unique_lock<std::mutex> hold(listing);
  ending = true;
  kill_listed_children();
  auto deadline = std::chrono::steady_clock::now() + kEndDeadline;
  for (auto& slot : listed_children) {
    pid_t pid = std::abs(slot.load());
    while (pid > 0 && !ended(pid) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Killed children write nothing more, so their files can go now.
  for (auto path = listed_files.rbegin(); path != listed_files.rend(); ++path)
    std::remove(path->c_str());
  listed_files.clear();
  std::map<std::uint64_t, Command> commands = std::exchange(listed_commands, {});
  hold.unlock();
  run_listed_commands(std::move(commands));
}

void leave_application(int status) {
  end_of_application();
  std::fflush(nullptr);
  _exit(status);
}

std::uint64_t run_at_exit(Command command) {
  std::lock_guard<std::mutex> hold(listing);
  listed_commands.emplace(++last_listed_command, std::move(command));
  return last_listed_command;
}

void forget_at_exit(std::uint64_t listed) {
  std::lock_guard<std::mutex> hold(listing);
  listed_commands.erase(listed);
}

void end_of_application_on_crash() {
  struct sigaction action {};
  action.sa_handler = on_crash;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
    ::sigaction(signal, &action, nullptr);
}

ExitFile::ExitFile(std::string path) : path_(std::move(path)) {
  std::lock_guard<std::mutex> hold(listing);
  listed_files.push_back(path_);
}

ExitFile::~ExitFile() {
  std::lock_guard<std::mutex> hold(listing);
  auto it = std::find(listed_files.begin(), listed_files.end(), path_);
  if (it != listed_files.end()) listed_files.erase(it);
  std::remove(path_.c_str());
}

}  // namespace qev::proc
