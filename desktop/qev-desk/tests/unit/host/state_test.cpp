/*
 * Tests startup_values, HostState, the JSON host status and on_main_window_destroyed.
 * startup_values turns the port variable and QEV_DESK_HOST into a port, a start-up base URL, and
 * either a named host or a one-line reason it was ignored; HostState keeps base URL, port,
 * ownership and child process in separate Guarded slots. break_lock makes a slot's with throw from
 * inside, after which the tests expect that slot to be skipped: base() falls back to the default
 * local URL, a port read gives no value, and closing the window leaves the child running. Spawned
 * sleep children are killed and reaped so that no_children_left holds at the end.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>

#include "host/host_state.hpp"
#include "host/status.hpp"
#include "status_of.hpp"
#include "support/loopback_server.hpp"
#include "support/process_checks.hpp"

namespace {

using namespace qev::host;
using namespace qev::testing;

// Throws from inside with so the Guarded is left broken; later with calls on that slot are
// expected to be skipped, as port.with returning no value shows.
template <class T>
void break_lock(qev::Guarded<T>& guarded) {
  EXPECT_THROW(guarded.with([](T&) { throw std::runtime_error("failed inside"); }),
               std::runtime_error);
}

// Only an unsigned decimal in 0..65535, with an optional leading plus and leading zeros, is taken;
// out-of-range, negative, spaced, empty, sign-only or invalid UTF-8 values fall back to 7480,
// while 0 is kept as given.
TEST(StartupValues, PortFromTheEnvironment) {
  struct Row {
    std::optional<std::string> port;
    std::uint16_t want_port;
    std::string want_base;
  };
  const Row rows[] = {
      {std::nullopt, 7480, "http://127.0.0.1:7480"}, {"+7481", 7481, "http://127.0.0.1:7481"},
      {"07481", 7481, "http://127.0.0.1:7481"},      {"0", 0, "http://127.0.0.1:0"},
      {"65535", 65535, "http://127.0.0.1:65535"},    {"70000", 7480, "http://127.0.0.1:7480"},
      {"65536", 7480, "http://127.0.0.1:7480"},      {"-1", 7480, "http://127.0.0.1:7480"},
      {"74 80", 7480, "http://127.0.0.1:7480"},      {" 7481", 7480, "http://127.0.0.1:7480"},
      {"", 7480, "http://127.0.0.1:7480"},           {"+", 7480, "http://127.0.0.1:7480"},
      {"7481\xff", 7480, "http://127.0.0.1:7480"},
  };
  for (const Row& row : rows) {
    StartupValues values = startup_values(row.port, std::nullopt);
    EXPECT_EQ(values.port, row.want_port) << row.port.value_or("<unset>");
    EXPECT_EQ(values.base_url, row.want_base) << row.port.value_or("<unset>");
    EXPECT_EQ(values.named_host, std::nullopt);
    EXPECT_EQ(values.ignored_host, std::nullopt);
    // A fresh state starts unowned and with no child.
    HostState state(values);
    EXPECT_EQ(state.base(), row.want_base);
    EXPECT_EQ(state.owned.with([](bool& o) { return o; }), false);
    EXPECT_EQ(state.child.with([](auto& c) { return c.has_value(); }), false);
  }
}

// QEV_DESK_HOST reaches curl's argument list and the web view: only an http or
// https URL is taken; anything else is ignored, with the reason, as if unset.
TEST(StartupValues, DeskHostIsTakenOnlyAsAnHttpOrHttpsUrl) {
  const std::string ignored = "QEV_DESK_HOST is ignored: ";
  const std::string not_http = ignored + "it is not an http or https URL (";
  struct Row {
    std::string host;
    std::optional<std::string> named;  // nullopt: ignored
    std::string message;               // for an ignored value: how the line starts
  };
  // Accepted values are trimmed of surrounding whitespace, Unicode spaces included, and of
  // trailing slashes, and keep their case; an inner space, a port above 65535 or a missing scheme
  // rejects the value.
  const Row rows[] = {
      {"http://127.0.0.9:7481", "http://127.0.0.9:7481", ""},
      {"HTTPS://127.0.0.9", "HTTPS://127.0.0.9", ""},
      {" http://127.0.0.9:7481/ ", "http://127.0.0.9:7481", ""},
      {"\u2003http://127.0.0.9:7481///\n", "http://127.0.0.9:7481", ""},
      {"http://127.0.0.9/desk/", "http://127.0.0.9/desk", ""},
      {"-K/tmp/x", std::nullopt, not_http},
      {"file:///etc/passwd", std::nullopt, not_http + "its scheme is file)."},
      {"ftp://127.0.0.9", std::nullopt, not_http + "its scheme is ftp)."},
      {"javascript:alert(1)", std::nullopt, not_http},
      {"127.0.0.1:7480", std::nullopt, not_http},
      {"http:", std::nullopt, not_http},
      {"http://127.0.0.9:7481/ /", std::nullopt, not_http},
      {"http://127.0.0.9:99999", std::nullopt, not_http},
      {"", std::nullopt, ignored + "it holds no URL."},
      {" \t\n", std::nullopt, ignored + "it holds no URL."},
      {"  // \u00a0", std::nullopt, ignored + "it holds no URL."},
      {"http://127.0.0.9\xff", std::nullopt, ignored + "it is not valid UTF-8."},
  };
  for (const Row& row : rows) {
    StartupValues values = startup_values("7482", row.host);
    EXPECT_EQ(values.port, 7482) << row.host;
    EXPECT_EQ(values.named_host, row.named) << row.host;
    if (row.named) {
      // The start-up base URL is the value exactly as given.
      EXPECT_EQ(values.base_url, row.host);
      EXPECT_EQ(values.ignored_host, std::nullopt) << row.host;
    } else {
      // An ignored value leaves the local base built from the port, here 7482.
      EXPECT_EQ(values.base_url, "http://127.0.0.1:7482") << row.host;
      ASSERT_TRUE(values.ignored_host) << row.host;
      // The reason is one sentence ending in a period with no line break.
      EXPECT_TRUE(values.ignored_host->starts_with(row.message)) << *values.ignored_host;
      EXPECT_TRUE(values.ignored_host->ends_with(".")) << *values.ignored_host;
      EXPECT_EQ(values.ignored_host->find('\n'), std::string::npos) << *values.ignored_host;
    }
  }
}

// set_live replaces a remote start-up base with the local URL for the given port, here 7483.
TEST(HostState, SetLiveStoresThePortAndItsLocalBase) {
  HostState state(startup_values(std::nullopt, "https://remote.example"));
  ASSERT_EQ(state.base(), "https://remote.example");
  state.set_live(7483);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7483");
  EXPECT_EQ(state.port.with([](std::uint16_t& p) { return p; }), 7483);
}

// With the base lock broken, base() gives the default 7480 URL rather than the start-up 7481 one,
// and set_live still stores the port but not the base.
TEST(HostState, BrokenBaseLockFallsBackAndSkipsItsStore) {
  HostState state(startup_values("7481", std::nullopt));
  break_lock(state.base_url);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7480");
  state.set_live(7484);
  EXPECT_EQ(state.port.with([](std::uint16_t& p) { return p; }), 7484);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7480");
}

// With only the port lock broken, set_live still writes the base, and reading the port gives no
// value.
TEST(HostState, BrokenPortLockSkipsOnlyThePortStore) {
  HostState state;
  break_lock(state.port);
  state.set_live(7484);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7484");
  EXPECT_FALSE(state.port.with([](std::uint16_t& p) { return p; }).has_value());
}

// The JSON carries the base exactly as stored, trailing slash included and quotes escaped; ok
// comes from probing that base, and a broken ownership lock reports ownedByApp as false.
TEST(HostStatus, ReportsTheProbeOwnershipAndBase) {
  LoopbackServer up({.fallback = {200}});
  std::uint16_t down = closed_port();
  struct Row {
    std::string base;
    bool owned;
    bool break_owned;
    std::string json;
  };
  const Row rows[] = {
      {up.base(), false, false,
       R"({"ok":true,"ownedByApp":false,"base":")" + up.base() +
           R"(","message":"Desk host is up."})"},
      {up.base() + "/", true, false,
       R"({"ok":true,"ownedByApp":true,"base":")" + up.base() +
           R"(/","message":"Desk host is up."})"},
      {"http://127.0.0.1:" + std::to_string(down), true, false,
       R"({"ok":false,"ownedByApp":true,"base":"http://127.0.0.1:)" + std::to_string(down) +
           R"(","message":"Desk host is not answering."})"},
      {up.base(), true, true,
       R"({"ok":true,"ownedByApp":false,"base":")" + up.base() +
           R"(","message":"Desk host is up."})"},
      {"\"quoted\"", false, false,
       R"({"ok":false,"ownedByApp":false,"base":"\"quoted\"","message":"Desk host is not answering."})"},
  };
  for (const Row& row : rows) {
    // Ownership is set before the lock is broken, so in the fourth row the broken lock, not the
    // stored true, decides ownedByApp.
    HostState state(StartupValues{.base_url = row.base});
    state.owned.with([&](bool& o) { o = row.owned; });
    if (row.break_owned) break_lock(state.owned);
    EXPECT_EQ(status_of(state), row.json);
  }
}

// A long-running child in the state's child slot, as a started host would be.
pid_t give_child(HostState& state) {
  // The pid is read before the process is moved into the slot.
  auto spawned = qev::proc::spawn({"/bin/sleep", {"30"}});
  pid_t pid = spawned.value().pid();
  state.child.with([&](auto& slot) { slot = std::move(spawned.value()); });
  return pid;
}

// Kills and waits for the child in the slot so no zombie outlives the test; an empty slot is left
// as is.
void reap(HostState& state) {
  state.child.with([](auto& slot) {
    if (!slot) return;
    slot->kill();
    slot->wait();
  });
}

// The host is killed, reaped and cleared from its slot while owned stays true; a second call finds
// the slot empty.
TEST(MainWindowDestroyed, KillsAndReapsAnOwnedHostOnce) {
  HostState state;
  give_child(state);
  state.owned.with([](bool& o) { o = true; });
  on_main_window_destroyed(state);
  EXPECT_TRUE(no_children_left());
  EXPECT_EQ(state.child.with([](auto& c) { return c.has_value(); }), false);
  EXPECT_EQ(state.owned.with([](bool& o) { return o; }), true);
  on_main_window_destroyed(state);
  EXPECT_EQ(state.child.with([](auto& c) { return c.has_value(); }), false);
}

TEST(MainWindowDestroyed, LeavesAHostAloneWhenNotOwnedOrALockIsBroken) {
  // Variant 0 is unowned, variant 1 breaks the ownership lock and variant 2 breaks the child lock;
  // each must leave the sleep running.
  for (int variant = 0; variant < 3; ++variant) {
    HostState state;
    pid_t pid = give_child(state);
    state.owned.with([&](bool& o) { o = variant != 0; });
    if (variant == 1) break_lock(state.owned);
    if (variant == 2) break_lock(state.child);
    on_main_window_destroyed(state);
    EXPECT_TRUE(running(pid)) << "variant " << variant;
    // With the child lock broken the slot cannot be reached, so the pid is killed and reaped
    // directly.
    if (variant == 2) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    } else {
      reap(state);
    }
  }
  EXPECT_TRUE(no_children_left());
}

}  // namespace
