#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <stdexcept>

#include "host/host_state.hpp"
#include "host/status.hpp"
#include "support/loopback_server.hpp"
#include "support/process_checks.hpp"

namespace {

using namespace qev::host;
using namespace qev::testing;

template <class T>
void break_lock(qev::Guarded<T>& guarded) {
  EXPECT_THROW(guarded.with([](T&) { throw std::runtime_error("failed inside"); }),
               std::runtime_error);
}

TEST(StartupValues, PortAndHostFromTheEnvironment) {
  struct Row {
    std::optional<std::string> port;
    std::optional<std::string> host;
    std::uint16_t want_port;
    std::string want_base;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"+7481", std::nullopt, 7481, "http://127.0.0.1:7481"},
      {"07481", std::nullopt, 7481, "http://127.0.0.1:7481"},
      {"0", std::nullopt, 0, "http://127.0.0.1:0"},
      {"65535", std::nullopt, 65535, "http://127.0.0.1:65535"},
      {"70000", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"65536", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"-1", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"74 80", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {" 7481", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"+", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"7481\xff", std::nullopt, 7480, "http://127.0.0.1:7480"},
      {"7481", " http://desk.local:7480/ ", 7481, " http://desk.local:7480/ "},
      {std::nullopt, "", 7480, ""},
      {std::nullopt, "not a url", 7480, "not a url"},
      {"7482", "http://bad\xff", 7482, "http://127.0.0.1:7482"},
  };
  for (const Row& row : rows) {
    StartupValues values = startup_values(row.port, row.host);
    EXPECT_EQ(values.port, row.want_port) << row.port.value_or("<unset>");
    EXPECT_EQ(values.base_url, row.want_base) << row.host.value_or("<unset>");
    HostState state(values);
    EXPECT_EQ(state.base(), row.want_base);
    EXPECT_EQ(state.owned.with([](bool& o) { return o; }), false);
    EXPECT_EQ(state.child.with([](auto& c) { return c.has_value(); }), false);
  }
}

TEST(HostState, SetLiveStoresThePortAndItsLocalBase) {
  HostState state(startup_values(std::nullopt, "https://remote.example"));
  state.set_live(7483);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7483");
  EXPECT_EQ(state.port.with([](std::uint16_t& p) { return p; }), 7483);
}

TEST(HostState, BrokenBaseLockFallsBackAndSkipsItsStore) {
  HostState state(startup_values("7481", std::nullopt));
  break_lock(state.base_url);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7480");
  state.set_live(7484);
  EXPECT_EQ(state.port.with([](std::uint16_t& p) { return p; }), 7484);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7480");
}

TEST(HostState, BrokenPortLockSkipsOnlyThePortStore) {
  HostState state;
  break_lock(state.port);
  state.set_live(7484);
  EXPECT_EQ(state.base(), "http://127.0.0.1:7484");
  EXPECT_FALSE(state.port.with([](std::uint16_t& p) { return p; }).has_value());
}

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
    HostState state(startup_values(std::nullopt, row.base));
    state.owned.with([&](bool& o) { o = row.owned; });
    if (row.break_owned) break_lock(state.owned);
    EXPECT_EQ(host_status(state, "/usr/bin/curl"), row.json);
  }
}

// A long-running child in the state's child slot, as a started host would be.
pid_t give_child(HostState& state) {
  auto spawned = qev::proc::spawn({"/bin/sleep", {"30"}});
  pid_t pid = std::get<qev::proc::Child>(spawned).pid();
  state.child.with([&](auto& slot) { slot = std::move(std::get<qev::proc::Child>(spawned)); });
  return pid;
}

void reap(HostState& state) {
  state.child.with([](auto& slot) {
    if (!slot) return;
    slot->kill();
    slot->wait();
  });
}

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
  for (int variant = 0; variant < 3; ++variant) {
    HostState state;
    pid_t pid = give_child(state);
    state.owned.with([&](bool& o) { o = variant != 0; });
    if (variant == 1) break_lock(state.owned);
    if (variant == 2) break_lock(state.child);
    on_main_window_destroyed(state);
    EXPECT_TRUE(running(pid)) << "variant " << variant;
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
