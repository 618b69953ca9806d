/*
 * Checks the boot sequence, menu navigation and command dispatch against a FakeShell that records
 * each script it is asked to run, each stored delivery and each navigation. The fixture builds an
 * App with that shell, the LastPreflight, PendingLaunch and HostState records, a preflight stub
 * that passes and an ensure_host stub that counts its calls and succeeds. Each test swaps a stub
 * or the host if needed, runs one entry point, then compares what the shell recorded with what
 * should happen. The expected order is the preflight report first, the host started only after a
 * passing report, then either the desk URL or a status line.
 */
#include "app/boot_sequence.hpp"

#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/navigation.hpp"
#include "support/fake_shell.hpp"
#include "update/job.hpp"

namespace {

using namespace qev;
using qev::testing::FakeShell;

// Builds a report with a single "os" check whose pass flag follows ok, so a test can choose
// between a passing and a failing preflight.
preflight::Report report(bool ok) {
  preflight::Report r;
  r.ok = ok;
  r.machine = "macos / aarch64";
  r.os = "15.1";
  r.arch = "aarch64";
  r.checks.push_back({"os", ok, true, "macOS", "macOS 15.1"});
  return r;
}

struct BootFixture : ::testing::Test {
  // Held as a shared_ptr so that app->shell shares the same object the tests inspect through the
  // reference below.
  std::shared_ptr<FakeShell> owned_shell = std::make_shared<FakeShell>();
  FakeShell& shell = *owned_shell;
  app::AppHandle app = std::make_shared<app::App>();
  std::shared_ptr<host::HostState> host;
  // Counts ensure_host calls, showing whether boot went on past the preflight.
  int host_starts = 0;

  void SetUp() override {
    make_host({});
    app->shell = owned_shell;
    // Both records must exist before boot, since pending() and stored_report() read them without a
    // null check.
    app->records.manage(std::make_shared<app::LastPreflight>());
    app->records.manage(std::make_shared<app::PendingLaunch>());
    app->services.run_preflight = [] { return report(true); };
    app->services.ensure_host = [this](host::HostState&) -> Result<void> {
      ++host_starts;
      return {};
    };
  }
  // Calling it again gives records a fresh HostState; the navigation test relies on the app then
  // reading the new one, so nothing set on an earlier host carries over.
  void make_host(const host::StartupValues& values) {
    host = std::make_shared<host::HostState>(values);
    app->records.manage(host);
  }
  // Reads the desk URL under the record's with(); the outer * unwraps what with() returns around
  // the lambda's value.
  std::optional<std::string> pending() {
    return *app->records.get<app::PendingLaunch>()->desk_url.with(
        [](std::optional<std::string>& url) { return url; });
  }
  bool stored_report() {
    return *app->records.get<app::LastPreflight>()->report.with(
        [](std::optional<preflight::Report>& r) { return r.has_value(); });
  }
};

// The passing report as JSON, which must appear unchanged inside the preflight delivery.
const std::string kReportOk = preflight::to_json(report(true));

TEST_F(BootFixture, DeliversReportThenDeskUrl) {
  app::run_boot_sequence(app);
  EXPECT_EQ(host_starts, 1);
  // Each eval is recorded as window label, "|", then script; the desk URL is the default base plus
  // /login.
  EXPECT_EQ(
      shell.evals,
      (std::vector<std::string>{
          "main|window.__qevPreflight && window.__qevPreflight(" + kReportOk + ")",
          "main|window.__qevDeskReady && window.__qevDeskReady(\"http://127.0.0.1:7480/login\")"}));
  // Both describe this Mac and the office network: admitted pages only.
  EXPECT_EQ(shell.audiences, std::vector(2, shell::Audience::admitted_pages));
  EXPECT_EQ(pending(), "http://127.0.0.1:7480/login");
}

// A failing report ends boot after the first eval: no host start and no pending URL, yet the
// report is still stored.
TEST_F(BootFixture, FailingReportStopsBeforeTheHost) {
  app->services.run_preflight = [] { return report(false); };
  app::run_boot_sequence(app);
  EXPECT_EQ(host_starts, 0);
  ASSERT_EQ(shell.evals.size(), 1u);
  EXPECT_TRUE(shell.evals[0].starts_with("main|window.__qevPreflight"));
  EXPECT_EQ(pending(), std::nullopt);
  EXPECT_TRUE(stored_report());
}

TEST_F(BootFixture, HostFailureIsShownUnchangedInTheStatus) {
  app->services.ensure_host = [](host::HostState&) -> Result<void> {
    return Failure{"ports 7480–7489 are busy with other processes"};
  };
  app::run_boot_sequence(app);
  ASSERT_EQ(shell.evals.size(), 2u);
  // The host's message is passed through byte for byte, en dash included, and the status is marked
  // with class "bad".
  EXPECT_NE(shell.evals[1].find("el.textContent=\"ports 7480–7489 are busy with other processes\";"
                                "el.setAttribute(\"class\",\"bad\")"),
            std::string::npos);
  EXPECT_EQ(pending(), std::nullopt);
}

// A base URL without a scheme gives no desk URL, so the status line reports it instead.
TEST_F(BootFixture, SchemelessBaseGivesBadDeskUrl) {
  make_host({.base_url = "127.0.0.1:7480"});
  app::run_boot_sequence(app);
  ASSERT_EQ(shell.evals.size(), 2u);
  EXPECT_NE(shell.evals[1].find("el.textContent=\"Bad desk URL: "), std::string::npos);
  EXPECT_EQ(pending(), std::nullopt);
}

// With no main window nothing is evaluated, but the pending URL is kept for a window that comes
// later.
TEST_F(BootFixture, WithoutTheWindowRecordsAreStillKept) {
  shell.main_exists = false;
  app::run_boot_sequence(app);
  EXPECT_TRUE(shell.evals.empty());
  EXPECT_EQ(pending(), "http://127.0.0.1:7480/login");
}

TEST_F(BootFixture, WhatIsDeliveredStandsForEveryLaterPage) {
  app::run_boot_sequence(app);
  ASSERT_EQ(shell.deliveries.size(), 2u);
  EXPECT_TRUE(shell.deliveries["preflight"].script.starts_with(
      "window.__qevPreflight && window.__qevPreflight("));
  EXPECT_TRUE(shell.deliveries["desk-ready"].script.starts_with(
      "window.__qevDeskReady && window.__qevDeskReady("));
  // What describes this Mac and the office network reaches admitted pages only.
  for (const auto& [key, delivery] : shell.deliveries)
    EXPECT_EQ(delivery.audience, shell::Audience::admitted_pages) << key;
}

TEST_F(BootFixture, TheStatusLineGoesOnlyToAdmittedPagesAndStandsForLaterOnes) {
  app->services.ensure_host = [](host::HostState&) -> Result<void> {
    return Failure{"Desk host is not answering."};
  };
  app::run_boot_sequence(app);
  ASSERT_EQ(shell.evals.size(), 2u);
  EXPECT_NE(shell.evals[1].find("el.textContent="), std::string::npos);
  EXPECT_EQ(shell.audiences, std::vector(2, shell::Audience::admitted_pages));
  // A boot page loaded again still shows why the desk cannot come.
  ASSERT_TRUE(shell.deliveries.contains("status"));
  // The stored status script is the same text that was evaluated, minus the "main|" prefix.
  EXPECT_EQ("main|" + shell.deliveries["status"].script, shell.evals[1]);
  EXPECT_EQ(shell.deliveries["status"].audience, shell::Audience::admitted_pages);
}

// A throw inside with() leaves PendingLaunch's lock in the state the test name calls broken; boot
// must still make both deliveries.
TEST_F(BootFixture, BrokenRecordLocksSkipStoresButNotDeliveries) {
  auto* pending_launch = app->records.get<app::PendingLaunch>();
  EXPECT_THROW(pending_launch->desk_url.with([](auto&) -> int { throw std::runtime_error("x"); }),
               std::runtime_error);
  app::run_boot_sequence(app);
  EXPECT_EQ(shell.deliveries.size(), 2u);
}

TEST_F(BootFixture, NavigationFollowsTheBaseUrlUnchanged) {
  struct Case {
    std::optional<std::string> base;
    std::optional<uint16_t> live_port;
    std::string id;
    std::optional<std::string> url;
  } cases[] = {
      {{}, {}, "nav-studio", "http://127.0.0.1:7480/"},
      {{}, 7481, "nav-alerts", "http://127.0.0.1:7481/alerts"},
      {"http://127.0.0.1:7480/", {}, "nav-library", "http://127.0.0.1:7480//library"},
      {{}, {}, "update_app", "http://127.0.0.1:7480/settings#update-app"},
      {{}, {}, "nav-config", "http://127.0.0.1:7480/config"},
      {"127.0.0.1:7480", {}, "nav-studio", {}},
      {" http://127.0.0.1:7480", {}, "nav-studio", {}},
      {{}, {}, "Nav-studio", {}},
  };
  for (const auto& c : cases) {
    make_host(c.base ? host::StartupValues{.base_url = *c.base} : host::StartupValues{});
    if (c.live_port) host->set_live(*c.live_port);
    // Cleared per case so each comparison sees only this case's navigation.
    shell.navigations.clear();
    app::on_menu_event(*app, c.id);
    std::vector<std::string> want;
    if (c.url) want.push_back(*c.url);
    EXPECT_EQ(shell.navigations, want) << c.id << " " << c.base.value_or("-");
  }
}

// A responder that keeps what it was told.
struct Recorder : shell::Responder {
  std::vector<std::string> answers;
  void resolve(std::string json) override { answers.push_back("ok " + json); }
  void reject(std::string message) override { answers.push_back("err " + message); }
};

TEST_F(BootFixture, DispatcherMatchesNamesExactly) {
  auto state = std::make_shared<update::UpdateState>();
  app->records.manage(state);
  // Case, a trailing space, missing underscores, an empty name and a hyphen for the underscore are
  // all unknown: handle_command returns false and answers nothing.
  for (auto name : {"Update_job_status", "update_job_status ", "updatejobstatus", "", "app-info"}) {
    auto recorder = std::make_shared<Recorder>();
    EXPECT_FALSE(app::handle_command(app, {name, "{}", "main", recorder})) << name;
    EXPECT_TRUE(recorder->answers.empty());
  }
  // An untouched UpdateState reports the same JSON as a default UpdateJobStatus.
  EXPECT_EQ(update::update_job_status(*state), update::status_json(update::UpdateJobStatus{}));
  auto recorder = std::make_shared<Recorder>();
  // The argument JSON is ignored by this command; only the name has to match.
  EXPECT_TRUE(app::handle_command(app, {"update_job_status", R"({"x":[1,2]})", "main", recorder}));
  EXPECT_EQ(
      recorder->answers,
      std::vector<std::string>{
          R"(ok {"running":false,"phase":"","progress":0,"logTail":"","error":null,"done":false,"success":false})"});
}

}  // namespace
