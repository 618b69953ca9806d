/*
 * Drives ensure_host end to end against real processes and sockets. Remote candidates are probed
 * first, and an executable inside an app bundle stops there. Otherwise a local port already
 * answering is reused, or node starts the project's host script on the first free port and is
 * waited for until /login answers. Each test builds a throwaway repository in the Launch fixture,
 * points the settings at fixture hosts and curl scripts, and reads the base, port, owned flag and
 * child back from HostState's guarded fields. It also checks that no process, child or listener
 * outlives a test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "core/build_settings.hpp"
#include "host/launch.hpp"
#include "host/loopback.hpp"
#include "host/probe.hpp"
#include "host/status.hpp"
#include "status_of.hpp"
#include "support/loopback_server.hpp"
#include "support/portable_socket.hpp"
#include "support/process_checks.hpp"

namespace {

using namespace qev::host;
using namespace qev::testing;
using namespace std::chrono_literals;
using Manner = LoopbackServer::Manner;
namespace fs = std::filesystem;

// The error ensure_host returns when one of the state's guarded values was broken by a task that
// threw, as break_lock does.
constexpr char kPoisoned[] = "poisoned lock: another task failed inside";
constexpr char kNoNode[] =
    "Node.js is not on PATH. The portable app bundles Node; this is the repo-dev path.";
// Tests append the port, a dot and a space to this, then whatever the started host wrote to its
// error output.
const std::string kNoAnswer = "Host spawned but /login did not answer on http://127.0.0.1:";

// The message a failed start reports; nothing once the host is ready.
std::optional<std::string> failure_of(const qev::Result<void>& ready) {
  if (ready) return std::nullopt;
  return ready.error();
}

template <class T>
void break_lock(qev::Guarded<T>& guarded) {
  // The exception passes out of with() and leaves that guard broken, so ensure_host meets a lock
  // it must either report or work around.
  EXPECT_THROW(guarded.with([](T&) { throw std::runtime_error("failed inside"); }),
               std::runtime_error);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file reads as an empty string, which host_once_ended's non-throwing parse treats as
  // a record not yet written.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A throwaway repository: root/desktop/qev-desk is the project folder and
// root/host/server.mjs the desk host, copied from a fixture. Every process a
// test leaves behind is stopped and reaped, and the desk ports must be free
// before and after.
class Launch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A leftover listener on any desk port would be probed as a host and change which port a test
    // sees, so all of them must start free.
    for (int port = kFirstLocalPort; port <= kLastLocalPort; ++port)
      ASSERT_FALSE(loopback_port_taken(static_cast<std::uint16_t>(port)))
          << "port " << port << " is in use before the test";
    char pattern[] = "/tmp/qev-launch-XXXXXX";
    // canonical resolves links in the temporary path, so root_ compares equal to the paths the
    // started host records about itself.
    root_ = fs::canonical(mkdtemp(pattern));
    fs::create_directories(root_ / "desktop/qev-desk");
    fs::create_directories(root_ / "empty");
    settings_.desk_host = std::nullopt;
    // Both remote candidates point at ports from closed_port, so by default they are probed first
    // and fail before the local path is tried.
    settings_.office_mini = "http://127.0.0.1:" + std::to_string(closed_port());
    settings_.cloud_worker = "http://127.0.0.1:" + std::to_string(closed_port());
    // An executable outside an app bundle, which lets ensure_host look for a local host.
    settings_.executable = "/work/build/desktop/qev-desk/qev-desk";
    settings_.project_dir = (root_ / "desktop/qev-desk").string();
    settings_.curl = "/usr/bin/curl";
    settings_.path = "/usr/bin:/bin";
    settings_.home = std::nullopt;
    // The wait for an answer is pause times pauses: 20 ms × 250 = 5 s.
    settings_.pause = std::chrono::milliseconds(20);
    settings_.pauses = 250;
  }

  void TearDown() override {
    // A host the state still holds is killed and reaped, so a failed test leaves no child behind.
    state_->child.with([](std::optional<qev::proc::Child>& child) {
      if (!child) return;
      child->kill();
      child->wait();
    });
    // The recorded helper is started by the host, not by this process, so it and the host are
    // killed by pid from record.json.
    if (fs::exists(root_ / "record.json")) {
      auto note = record();
      for (const char* key : {"pid", "helper"})
        if (note.contains(key)) ::kill(note[key].get<pid_t>(), SIGKILL);
    }
    // Reaps every exited child without blocking, so the next test starts with no zombie children.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    for (int port = kFirstLocalPort; port <= kLastLocalPort; ++port)
      EXPECT_FALSE(loopback_port_taken(static_cast<std::uint16_t>(port)))
          << "port " << port << " still has a listener";
    unsetenv("QEV_TEST_CURL_LOG");
    unsetenv("QEV_TEST_HOST_READY");
    fs::remove_all(root_);
  }

  void install_host(const std::string& fixture) {
    fs::create_directories(root_ / "host");
    // The chosen fixture becomes host/server.mjs, the path ensure_host starts. record.mjs and the
    // repository's lifeline.mjs are copied beside it.
    fs::copy_file(fs::path(QEV_HOST_FIXTURES) / "hosts" / fixture, root_ / "host/server.mjs");
    fs::copy_file(fs::path(QEV_HOST_FIXTURES) / "hosts/record.mjs", root_ / "host/record.mjs");
    fs::copy_file(fs::path(qev::build::kProjectDir) / "../../host/lifeline.mjs",
                  root_ / "host/lifeline.mjs");
  }

  nlohmann::json record() { return nlohmann::json::parse(read_file(root_ / "record.json")); }

  // The started host, once it has written its record and then ended; 0 when
  // that did not happen within the bound.
  pid_t host_once_ended(std::chrono::seconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    pid_t pid = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      // The record may still be half written; a failed parse gives a discarded value and the loop
      // simply tries again 10 ms later.
      auto note = nlohmann::json::parse(read_file(root_ / "record.json"), nullptr, false);
      // The pid is taken from the first complete record and kept, so the loop ends once that
      // process stops running.
      if (pid == 0 && note.is_object()) pid = note["pid"].get<pid_t>();
      if (pid != 0 && !running(pid)) return pid;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }

  void count_probes() {
    // Probes go through the probe_curl fixture, which writes to the file named by
    // QEV_TEST_CURL_LOG; probes() counts that file's lines.
    settings_.curl = fs::path(QEV_HOST_FIXTURES) / "probe_curl";
    setenv("QEV_TEST_CURL_LOG", (root_ / "curl.log").c_str(), 1);
  }
  // The first probe of the started host waits until the host has written its
  // first output, however slowly node starts.
  void probe_once_the_host_is_ready() {
    settings_.curl = fs::path(QEV_HOST_FIXTURES) / "probe_curl";
    setenv("QEV_TEST_HOST_READY", (root_ / "ready").c_str(), 1);
  }
  std::size_t probes() {
    std::ifstream log(root_ / "curl.log");
    std::size_t lines = 0;
    // A missing log counts as zero probes.
    for (std::string line; std::getline(log, line);) ++lines;
    return lines;
  }

  std::string folder_with_node(const std::string& name, const std::string& content, mode_t mode) {
    fs::path folder = root_ / name;
    fs::create_directories(folder);
    // Writes the given bytes as folder/node with the given mode, and returns the folder so it can
    // be put on PATH.
    std::ofstream(folder / "node", std::ios::binary) << content;
    ::chmod((folder / "node").c_str(), mode);
    return folder.string();
  }

  std::string base() { return state_->base(); }
  std::uint16_t port() {
    return state_->port.with([](std::uint16_t& p) { return p; }).value();
  }
  bool owned() {
    return state_->owned.with([](bool& o) { return o; }).value();
  }
  std::optional<pid_t> child_pid() {
    return state_->child
        .with([](std::optional<qev::proc::Child>& c) {
          return c ? std::optional<pid_t>(c->pid()) : std::nullopt;
        })
        .value();
  }

  // startup_values takes a port text and an optional base, as the tests below use it; the new
  // state starts from those instead of the defaults.
  void reset_state(const StartupValues& values) { state_ = std::make_unique<HostState>(values); }

  fs::path root_;
  LaunchSettings settings_;
  // The default state; tests that need other startup values replace it through reset_state.
  std::unique_ptr<HostState> state_ = std::make_unique<HostState>();
};

// The state takes named's port, so the port is read from the candidate. mini gets no request, so
// probing stops at the first answer.
TEST_F(Launch, NamedRemoteHostIsProbedFirstAndGivesItsPort) {
  LoopbackServer named({.fallback = {200}});
  LoopbackServer mini({.fallback = {200}});
  settings_.desk_host = named.base();
  settings_.office_mini = mini.base();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), named.base());
  EXPECT_EQ(port(), named.port());
  EXPECT_FALSE(owned());
  EXPECT_EQ(child_pid(), std::nullopt);
  EXPECT_TRUE(mini.requests().empty());
}

TEST_F(Launch, RemoteCandidateWithoutAPortLeavesThePort) {
  // The worker URL has no port, so 7485 from startup stays, and the trailing slash is dropped from
  // the base. Taking a remote host also clears owned, even though it was set.
  reset_state(startup_values("7485", std::nullopt));
  state_->owned.with([](bool& o) { o = true; });
  LoopbackServer worker({.fallback = {200}});
  settings_.cloud_worker = worker.base() + "/desk/";
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), worker.base() + "/desk");
  EXPECT_EQ(port(), 7485);
  EXPECT_FALSE(owned());
}

TEST_F(Launch, RemoteCandidateWithBrokenLocks) {
  LoopbackServer mini({.fallback = {200}});
  settings_.office_mini = mini.base();
  // A broken base_url lock does not fail the start: base() still gives the default while the port
  // takes mini's.
  break_lock(state_->base_url);
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
  EXPECT_EQ(port(), mini.port());

  // A broken owned lock does fail the start, but only after the base was already set to mini's.
  reset_state({});
  break_lock(state_->owned);
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kPoisoned);
  EXPECT_EQ(base(), mini.base());
}

TEST_F(Launch, PackageRunNeverLooksLocally) {
  // An executable inside an app bundle: only remote candidates are probed, none answers, and the
  // startup base and port stay. The local server on 7480 is never asked.
  reset_state(startup_values("7482", "http://start.example"));
  LoopbackServer local({.fallback = {200}, .port = 7480});
  settings_.executable = "/Users/p/Downloads/KELVO Desk.app/Contents/MacOS/qev-desk";
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            "Office Mini desk is not answering. The host lives on the Mini — this Mac is glass "
            "only.");
  EXPECT_EQ(base(), "http://start.example");
  EXPECT_EQ(port(), 7482);
  EXPECT_TRUE(local.requests().empty());
}

TEST_F(Launch, ReusesAHostAlreadyAnsweringAndNeverStopsIt) {
  // owned is cleared on reuse, so on_main_window_destroyed leaves the host it did not start
  // answering, as the login check shows.
  LoopbackServer by_hand({.fallback = {200}, .port = 7480});
  state_->owned.with([](bool& o) { o = true; });
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
  EXPECT_EQ(port(), 7480);
  EXPECT_FALSE(owned());
  EXPECT_EQ(child_pid(), std::nullopt);
  on_main_window_destroyed(*state_);
  EXPECT_TRUE(login_ok("/usr/bin/curl", by_hand.base()));
}

TEST_F(Launch, StartsOnTheNextPortWhen7480IsNotADeskHost) {
  // A listener that hangs up makes 7480 taken but not a desk host, so the scan moves on and the
  // host is started on 7481.
  LoopbackServer not_http({.manner = Manner::hang_up, .port = 7480});
  install_host("answering.mjs");
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), "http://127.0.0.1:7481");
  EXPECT_EQ(port(), 7481);
  EXPECT_TRUE(owned());
  auto note = record();
  EXPECT_EQ(child_pid(), note["pid"].get<pid_t>());
  // The record shows node found on /usr/bin:/bin, the script as node's only argument, the
  // repository root as working folder, and the environment the fixture records.
  EXPECT_EQ(note["execPath"], "/usr/bin/node");
  EXPECT_EQ(note["argv"], nlohmann::json::array({(root_ / "host/server.mjs").string()}));
  EXPECT_EQ(note["cwd"], root_.string());
  EXPECT_EQ(note["env"], nlohmann::json({{"QEV_DESK_PORT", "7481"},
                                         {"QEV_DESK_BIND", "127.0.0.1"},
                                         {"QEV_DESK_DESKTOP", "1"},
                                         {"NODE_PATH", (root_ / "node_modules").string()}}));

  // Stopping ends and reaps the host and clears the child, but owned stays true. A second call,
  // with no child left, must still return normally.
  on_main_window_destroyed(*state_);
  EXPECT_FALSE(running(note["pid"].get<pid_t>()));
  EXPECT_TRUE(no_children_left());
  EXPECT_EQ(child_pid(), std::nullopt);
  EXPECT_TRUE(owned());
  on_main_window_destroyed(*state_);
}

TEST_F(Launch, ScanTakesTheFirstFreePortWhateverTheStartupPort) {
  // The scan starts from the first local port even though startup said 7485. It stops at 7480,
  // which is free, and never asks the answering server on 7481.
  reset_state(startup_values("7485", std::nullopt));
  LoopbackServer higher({.fallback = {200}, .port = 7481});
  install_host("answering.mjs");
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
  EXPECT_EQ(record()["env"]["QEV_DESK_PORT"], "7480");
  EXPECT_TRUE(higher.requests().empty());
}

TEST_F(Launch, AllTenPortsBusy) {
  reset_state(startup_values("7482", "http://start.example"));
  // Every local port holds a hang-up listener, so no port is free and none is a desk host. Nothing
  // is started, so no record is written, and the startup base and port stay.
  std::vector<std::unique_ptr<LoopbackServer>> busy;
  for (int port = kFirstLocalPort; port <= kLastLocalPort; ++port)
    busy.push_back(std::make_unique<LoopbackServer>(LoopbackServer::Options{
        .manner = Manner::hang_up, .port = static_cast<std::uint16_t>(port)}));
  install_host("answering.mjs");
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            "ports 7480–7489 are busy with other processes");
  EXPECT_EQ(base(), "http://start.example");
  EXPECT_EQ(port(), 7482);
  EXPECT_FALSE(owned());
  EXPECT_FALSE(fs::exists(root_ / "record.json"));
}

TEST_F(Launch, MissingProgramIsReportedBeforeMissingNode) {
  // With neither the script nor node present, the missing script is reported, and base and port
  // keep their defaults of 7480.
  settings_.path = (root_ / "empty").string();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            "host missing at " + (root_ / "host/server.mjs").string());
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
  EXPECT_EQ(port(), 7480);
}

TEST_F(Launch, RepositoryRootFallsBackToTheUncanonicalPath) {
  // A project folder that does not exist cannot be made canonical, so the host path is built from
  // it as written, with the .. parts left in.
  settings_.project_dir = (root_ / "gone/qev-desk").string();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            "host missing at " + (root_ / "gone/qev-desk/../../host/server.mjs").string());
}

TEST_F(Launch, NoUsableNodeOnPath) {
  install_host("answering.mjs");
  // A folder without node, a node file without execute bits, and no PATH at all each give the same
  // message, and none starts a process.
  const std::optional<std::string> paths[] = {
      (root_ / "empty").string(),
      folder_with_node("plain", "#!/bin/sh\n", 0644),
      std::nullopt,
  };
  for (const auto& path : paths) {
    settings_.path = path;
    EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kNoNode) << path.value_or("<unset>");
  }
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, NodeFoundUnderTheHomeFolder) {
  install_host("answering.mjs");
  fs::create_directories(root_ / "home/bin");
  // The PATH entry ~/bin expands against settings_.home; the link resolves when node runs, so the
  // host records the real node.
  fs::create_symlink("/usr/bin/node", root_ / "home/bin/node");
  settings_.home = (root_ / "home").string();
  settings_.path = "~/bin";
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(record()["execPath"], "/usr/bin/node");
}

TEST_F(Launch, NodeThatCannotBeStarted) {
  install_host("answering.mjs");
  // Ten bytes marked executable that the system cannot run, so spawn itself fails and the system's
  // error text and number end the message.
  std::string folder = folder_with_node("broken", std::string("\x7f\x01\x02garbage", 10), 0755);
  settings_.path = folder;
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            "failed to spawn host via " + folder + "/node: Exec format error (os error 8)");
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
}

TEST_F(Launch, HostThatExitsAtOnceGivesUpEarlyWithItsErrorOutput) {
  install_host("failing.mjs");
  count_probes();
  std::string kept;
  // kept holds 799 é, so the expected message ends with 800 characters of the host's error output.
  for (int i = 0; i < 799; ++i) kept += "é";
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kNoAnswer + "7480. " + kept + "✗");
  // A host that exits must end the wait early, with fewer probes than the two remote ones plus one
  // per pause.
  EXPECT_LT(probes(), 2u + settings_.pauses) << "gave up only when the wait ran out";
  EXPECT_TRUE(no_children_left());
  EXPECT_FALSE(owned());
  EXPECT_EQ(child_pid(), std::nullopt);
}

TEST_F(Launch, ErrorOutputThatIsNotUtf8IsLeftOut) {
  install_host("not_utf8.mjs");
  // Error output that is not valid UTF-8 is dropped whole, so the message ends right after the
  // port.
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kNoAnswer + "7480. ");
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, HostThatNeverAnswersIsKilledWhenTheWaitRunsOutOnTheClock) {
  install_host("silent.mjs");
  count_probes();
  probe_once_the_host_is_ready();
  // 75 pauses of 20 ms make a 1.5 s wait. It must be waited in full, yet end well under 4 s, with
  // the host killed and 7480 free again.
  settings_.pauses = 75;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kNoAnswer + "7480. booting…\n");
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, settings_.pause * settings_.pauses);
  EXPECT_LT(waited, std::chrono::seconds(4));
  // Two remote candidates, then at most one probe per pause and a last one;
  // the first may take all the wait when node is slow to start.
  EXPECT_GE(probes(), 2u + 1u);
  EXPECT_LE(probes(), 2u + 76u);
  EXPECT_TRUE(no_children_left());
  EXPECT_FALSE(loopback_port_taken(7480));
}

// Each started host that misbehaves ends in the right outcome within the wait
// plus one probe (6 s), and leaves nothing running.
TEST_F(Launch, HostileHostsEndInTheRightOutcomeWithinTheBound) {
  struct Case {
    std::string mode;
    int pauses;  // of 20 ms
    std::optional<std::string> error;
    std::chrono::seconds bound;
  };
  // Each mode reaches hostile.mjs through QEV_TEST_HOSTILE; the two slow answers fall on either
  // side of the 6 s bound given above.
  const Case cases[] = {
      // A wait of 5 s: the host surely listens before it ends, and the one
      // probe it answers (or not) ends after it.
      {"hang", 250, kNoAnswer + "7480. ", std::chrono::seconds(9)},
      {"slow:5500", 250, std::nullopt, std::chrono::seconds(9)},
      {"slow:6500", 250, kNoAnswer + "7480. ", std::chrono::seconds(9)},
      {"flood", 250, std::nullopt, std::chrono::seconds(5)},
      {"redirect", 250, std::nullopt, std::chrono::seconds(3)},
  };
  install_host("hostile.mjs");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    reset_state({});
    settings_.pauses = c.pauses;
    setenv("QEV_TEST_HOSTILE", c.mode.c_str(), 1);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - started, c.bound);
    // Every mode starts the host, so a record exists. On success the state owns the host and holds
    // it as the child; on failure it was already stopped and dropped.
    pid_t host = record()["pid"].get<pid_t>();
    EXPECT_EQ(owned(), !c.error);
    EXPECT_EQ(child_pid(), c.error ? std::nullopt : std::optional<pid_t>(host));
    // Each case stops its host, so the next case finds 7480 free and its checks start clean.
    on_main_window_destroyed(*state_);
    EXPECT_FALSE(running(host));
    EXPECT_TRUE(no_children_left());
    EXPECT_FALSE(loopback_port_taken(7480));
  }
  unsetenv("QEV_TEST_HOSTILE");
}

// The host fails to listen because something else took its port meanwhile;
// that other listener's answer must not make the app own it.
TEST_F(Launch, AnAnswerAfterTheStartedHostEndedIsNotItsOwn) {
  install_host("hostile.mjs");
  // Five pauses of 1 s leave the thread time to see the host end and open the other listener
  // before the next probe.
  setenv("QEV_TEST_HOSTILE", "exit:300", 1);
  settings_.pause = std::chrono::milliseconds(1000);
  settings_.pauses = 5;
  // The other listener appears only once the host has ended, so the next
  // probe is answered by it, never by the host.
  std::optional<LoopbackServer> other;
  pid_t ended = 0;
  // Watches record.json until the host has ended, then listens on 7480 itself.
  std::thread late([&] {
    ended = host_once_ended(std::chrono::seconds(10));
    other.emplace(LoopbackServer::Options{.fallback = {200}, .port = 7480});
  });
  auto outcome = failure_of(ensure_host(*state_, settings_));
  late.join();
  EXPECT_NE(ended, 0) << "the host did not end";
  // The message carries the host's EADDRINUSE output, and the state neither owns nor holds
  // anything, although a later probe got an answer.
  EXPECT_EQ(outcome, kNoAnswer + "7480. listen EADDRINUSE\n");
  EXPECT_FALSE(owned());
  EXPECT_EQ(child_pid(), std::nullopt);
  EXPECT_TRUE(no_children_left());
  // The failed start leaves the other listener untouched and still serving.
  EXPECT_TRUE(login_ok("/usr/bin/curl", other->base())) << "a host the app did not start stays";
  other.reset();
  unsetenv("QEV_TEST_HOSTILE");
}

// A listener whose accept queue is full never completes a connect: the port
// counts as taken, its probe fails within 6 s, and the host starts on 7481.
TEST_F(Launch, AListenerWithAFullAcceptQueueIsPassedOver) {
  int listener = stream_socket();
  // SO_REUSEADDR lets bind take 7480 even while an earlier connection there lingers in TIME_WAIT.
  int reuse = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(7480);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A backlog of 0, then four non-blocking connects that nothing ever accepts, fill the queue.
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> queued;
  for (int i = 0; i < 4; ++i) {
    int client = stream_socket();
    set_nonblocking(client);
    ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
    queued.push_back(client);
  }
  // The pause lets the connects settle into the queue before the port is checked as taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(loopback_port_taken(7480, std::chrono::milliseconds(300)));

  install_host("answering.mjs");
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(base(), "http://127.0.0.1:7481");
  EXPECT_TRUE(owned());
  on_main_window_destroyed(*state_);
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST_F(Launch, HostFloodingItsErrorOutputBeforeAnswering) {
  install_host("flooding.mjs");
  probe_once_the_host_is_ready();
  // Ten pauses make a 200 ms wait; the message still keeps only 800 characters of the flood.
  settings_.pauses = 10;
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)),
            kNoAnswer + "7480. " + std::string(800, 'y'));
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, ErrorOutputHeldOpenByAHelperIsReadOnlyBriefly) {
  install_host("silent_with_helper.mjs");
  probe_once_the_host_is_ready();
  // 50 pauses make 1 s. The helper holds the error output open for 30 s, so reading it after the
  // host is killed must be cut short.
  settings_.pauses = 50;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kNoAnswer + "7480. helper started\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20))
      << "waited for the helper, which sleeps 30 s";
  // The helper is still running, so only the read was bounded; TearDown kills it by its recorded
  // pid.
  EXPECT_TRUE(running(record()["helper"].get<pid_t>()));
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, ChattyHostKeepsAnsweringAfterItAnswered) {
  install_host("answering.mjs");
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  for (int round = 0; round < 3; ++round) {
    // Each round must succeed within curl's 20 s limit, long after ensure_host returned.
    auto result = qev::proc::run_wait(
        {"/usr/bin/curl",
         {"-fsS", "-o", "/dev/null", "--max-time", "20", "http://127.0.0.1:7480/flood"}});
    EXPECT_TRUE(result.value().success()) << "round " << round;
  }
  on_main_window_destroyed(*state_);
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, BrokenChildLockStopsTheStartedHost) {
  install_host("answering.mjs");
  // With the child lock broken the started host cannot be stored, so it is stopped and reaped, and
  // the error is reported.
  break_lock(state_->child);
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kPoisoned);
  EXPECT_FALSE(running(record()["pid"].get<pid_t>()));
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, BrokenOwnedLockStopsTheStartedHost) {
  install_host("answering.mjs");
  // The host started, then owned could not be set; it is stopped and the child is cleared.
  break_lock(state_->owned);
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kPoisoned);
  EXPECT_EQ(child_pid(), std::nullopt);
  EXPECT_FALSE(running(record()["pid"].get<pid_t>()));
  EXPECT_TRUE(no_children_left());
}

TEST_F(Launch, BrokenOwnedLockWhenReusing) {
  LoopbackServer by_hand({.fallback = {200}, .port = 7480});
  // When a host is reused, the base is set before the broken owned lock fails the start.
  break_lock(state_->owned);
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), kPoisoned);
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
}

TEST_F(Launch, TheRepositoryDeskHostAnswersLogin) {
  // The real project folder, so the repository's own host script starts; QEV_DESK_FEED_FILE is
  // removed from the environment first.
  settings_.project_dir = qev::build::kProjectDir;
  unsetenv("QEV_DESK_FEED_FILE");
  EXPECT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  EXPECT_EQ(base(), "http://127.0.0.1:7480");
  EXPECT_TRUE(owned());
  EXPECT_TRUE(login_ok("/usr/bin/curl", base()));
  EXPECT_EQ(
      status_of(*state_),
      R"({"ok":true,"ownedByApp":true,"base":"http://127.0.0.1:7480","message":"Desk host is up."})");
  on_main_window_destroyed(*state_);
  // Once the owned host is stopped, /login no longer answers on its base.
  EXPECT_FALSE(login_ok("/usr/bin/curl", base()));
  EXPECT_TRUE(no_children_left());
}

// The host's helpers share its process group: stopping the host ends them
// too, one that ignores SIGTERM included.
TEST_F(Launch, StoppingTheHostEndsItsHelpers) {
  install_host("with_helper.mjs");
  ASSERT_EQ(failure_of(ensure_host(*state_, settings_)), std::nullopt);
  auto note = record();
  pid_t host = note["pid"].get<pid_t>();
  pid_t helper = note["helper"].get<pid_t>();
  ASSERT_TRUE(running(helper));
  auto started = std::chrono::steady_clock::now();
  on_main_window_destroyed(*state_);
  EXPECT_LT(std::chrono::steady_clock::now() - started, qev::proc::kStopBound)
      << "the host ends on SIGTERM, without waiting for the bound";
  EXPECT_FALSE(running(host));
  // The helper is given 2 s to end, showing the stop reached it and not just the host.
  EXPECT_TRUE(ends_within(helper, 2s));
  EXPECT_TRUE(no_children_left());
  EXPECT_FALSE(loopback_port_taken(7480));
}

// The parameter of LaunchByAKilledApp: a name that is also the test's suffix, and an optional
// wrapper script.
struct NodeOnPath {
  const char* name;
  // A `node` that runs the real one as its child instead of becoming it, as
  // version managers' shims do; or none.
  const char* wrapper;
};

// Lets googletest print a parameter by its name.
void PrintTo(const NodeOnPath& c, std::ostream* os) {
  *os << c.name;
}

class LaunchByAKilledApp : public Launch, public ::testing::WithParamInterface<NodeOnPath> {};

// The app dies without a word (SIGKILL): the host it started, and the helper
// the host started, end by themselves within seconds.
TEST_P(LaunchByAKilledApp, LeavesNothingOfTheHostRunning) {
  install_host("with_helper.mjs");
  std::string path = *settings_.path;
  // When set, the shim folder goes first on PATH, so its node is the one found.
  if (GetParam().wrapper) path = folder_with_node("shim", GetParam().wrapper, 0755) + ":" + path;
  // QEV_LAUNCHING_APP is run with the project folder and PATH; the test waits for it to print
  // ready.
  qev::proc::Command command{QEV_LAUNCHING_APP, {settings_.project_dir, path}};
  command.in = qev::proc::Stdio::null;
  command.out = qev::proc::Stdio::pipe;
  qev::proc::Child app = qev::proc::spawn(command).value();
  // Reaped kills and waits for the app if the test leaves early, for example after a failed
  // ASSERT.
  struct Reaped {
    qev::proc::Child& app;
    ~Reaped() {
      app.kill();
      app.wait();
    }
  } reaped{app};
  // Up to 60 s for the first line, however slowly node starts.
  auto said = read_line(app.stdout_fd(), 60s);
  ASSERT_EQ(said, "ready");
  auto note = record();
  pid_t host = note["pid"].get<pid_t>();
  pid_t helper = note["helper"].get<pid_t>();
  ASSERT_TRUE(running(helper));

  // SIGKILL gives the app no chance to stop its host, so the host and its helper must end within 5
  // s on their own.
  app.kill();
  app.wait();
  EXPECT_TRUE(ends_within(host, 5s)) << "the host still serves";
  EXPECT_TRUE(ends_within(helper, 5s)) << "the host's helper outlived it";
  EXPECT_FALSE(login_ok("/usr/bin/curl", "http://127.0.0.1:7480"));
}

// Runs once with node found directly and once behind a shell shim that keeps node as its child,
// each named by its parameter's name.
INSTANTIATE_TEST_SUITE_P(Launch, LaunchByAKilledApp,
                         ::testing::Values(NodeOnPath{"Node", nullptr},
                                           NodeOnPath{"NodeUnderAShim",
                                                      "#!/bin/sh\n/usr/bin/node \"$@\"\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
