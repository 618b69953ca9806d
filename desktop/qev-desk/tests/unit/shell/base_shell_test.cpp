#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "model/page_admission.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using shell::Audience;
using shell::BaseShell;
using ::testing::ElementsAre;
using testing::FakeBackend;

class BaseShellTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  std::vector<std::string> events;
  FakeBackend backend{
      config, shell::Handlers{
                  nullptr, nullptr,
                  [this](std::string_view, shell::WindowEvent event) {
                    events.push_back(event == shell::WindowEvent::destroyed ? "destroyed"
                                                                            : "close requested");
                  },
                  [this](std::string_view) { events.push_back("page load"); }, nullptr}};

  void commit(std::string url) {
    backend.page_load_changed(BaseShell::LoadEvent::committed, std::move(url));
  }
};

// A script for admitted pages as the page runs it: only once its own origin,
// fixed as it started, was admitted.
std::string in_admitted_page(const std::string& script) {
  return "if (" + std::string(acl::kAdmittedPage) + ") {\n" + script + "\n}";
}

TEST_F(BaseShellTest, PrivilegedScriptsReachOnlyAnAdmittedPageShowingWhenTheyRun) {
  backend.main_window_created();
  struct Case {
    std::string committed;
    bool admitted;
  };
  for (const Case& c :
       {Case{"", false}, Case{"http://127.0.0.1:7480/login", true},
        Case{"http://127.0.0.9:7480/login", false}, Case{"qev://localhost/index.html", true},
        Case{"file:///tmp/x.html", false}}) {
    backend.log.clear();
    // Asked for while an admitted page shows: the page at run time decides.
    commit("http://127.0.0.1:7480/");
    backend.eval("main", "secret()", Audience::admitted_pages);
    backend.eval("main", "mark()", Audience::any_page);
    commit(c.committed);
    backend.drain();
    std::vector<std::string> expected;
    if (c.admitted) expected.push_back("eval " + in_admitted_page("secret()"));
    expected.push_back("eval mark()");
    EXPECT_EQ(backend.log, expected) << c.committed;
  }
}

TEST_F(BaseShellTest, DeliveriesReachThePageNowAndStandForLaterPagesByKey) {
  // Asked before the window exists: later pages still get them.
  backend.deliver_to_pages("main", "report", "report(1)", Audience::admitted_pages);
  backend.drain();
  EXPECT_TRUE(backend.document_end_scripts.empty());
  backend.main_window_created();
  ASSERT_EQ(backend.document_end_scripts.size(), 1u);

  commit("file:///tmp/x.html");
  backend.deliver_to_pages("main", "mark", "mark()", Audience::any_page);
  backend.deliver_to_pages("other", "x", "x()", Audience::any_page);
  backend.deliver_to_pages("main", "report", "report(2)", Audience::admitted_pages);
  backend.drain();
  // The refused page showing now gets only what goes to every page.
  EXPECT_EQ(backend.log, std::vector<std::string>{"eval mark()"});
  // Later pages: one script per key, the latest; the privileged one checks
  // the page it runs in, by the origin every page's verdict was fixed with.
  ASSERT_EQ(backend.document_end_scripts.size(), 2u);
  EXPECT_EQ(backend.document_end_scripts[0],
            R"(addEventListener("load", function () { mark() }, {once: true});)");
  EXPECT_EQ(
      backend.document_end_scripts[1],
      in_admitted_page(R"(addEventListener("load", function () { report(2) }, {once: true});)"));
  EXPECT_THAT(backend.page_scripts(),
              ::testing::Contains(acl::page_admission_script(config.permissions, "main")));

  backend.log.clear();
  commit("http://127.0.0.1:7480/login");
  backend.deliver_to_pages("main", "report", "report(3)", Audience::admitted_pages);
  backend.drain();
  EXPECT_EQ(backend.log, std::vector<std::string>{"eval " + in_admitted_page("report(3)")});
  EXPECT_EQ(backend.document_end_scripts.size(), 2u);
}

// The engine tells of a load late: the page may have begun before the
// delivery's script was there for it to run.
TEST_F(BaseShellTest, WhatIsDeliveredWhileAPageLoadsReachesItOnceLoaded) {
  backend.main_window_created();
  backend.deliver_to_pages("main", "report", "report(1)", Audience::admitted_pages);
  backend.deliver_to_pages("main", "mark", "mark()", Audience::any_page);
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("eval mark()")) << "nothing admitted shows yet";

  backend.log.clear();
  backend.page_load_changed(BaseShell::LoadEvent::started, {});
  commit("qev://localhost/index.html");
  backend.page_load_changed(BaseShell::LoadEvent::finished, {});
  EXPECT_THAT(backend.log, ElementsAre("eval mark()", "eval " + in_admitted_page("report(1)")));

  backend.log.clear();
  backend.page_load_changed(BaseShell::LoadEvent::started, {});
  commit("http://127.0.0.1:7480/login");
  backend.page_load_changed(BaseShell::LoadEvent::finished, {});
  EXPECT_TRUE(backend.log.empty()) << "later pages run them as they load";
}

TEST_F(BaseShellTest, ScriptsAndNavigationWaitForTheMainThreadAndOnlyForTheMainWindow) {
  backend.main_window_created();
  backend.eval("other", "x()", Audience::any_page);
  backend.navigate("main", "http://127.0.0.1:7480/login");
  backend.eval("main", "y()", Audience::any_page);
  EXPECT_TRUE(backend.log.empty());
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("load http://127.0.0.1:7480/login", "eval y()"));
  EXPECT_TRUE(backend.has_webview("main"));
  EXPECT_FALSE(backend.has_webview("other"));
}

TEST_F(BaseShellTest, LoadEventsReachTheCoreExceptTheCommit) {
  for (auto event : {BaseShell::LoadEvent::started, BaseShell::LoadEvent::committed,
                     BaseShell::LoadEvent::finished})
    backend.page_load_changed(event, "http://127.0.0.1:7480/");
  EXPECT_THAT(events, ElementsAre("page load", "page load"));
}

TEST_F(BaseShellTest, AnAbnormalEndOfTheWebContentLoadsWhatWasShowingAgain) {
  backend.main_window_created();
  auto t0 = shell::PageRecovery::Clock::now();
  auto end_at = [&](int second) {
    backend.web_process_ended(BaseShell::ProcessEnd::abnormal, t0 + std::chrono::seconds(second));
  };
  end_at(0);
  EXPECT_THAT(backend.log, ElementsAre("load " + backend.boot_page_url()))
      << "nothing committed yet: the boot page opens again";
  commit("http://127.0.0.1:7480/alerts");
  backend.log.clear();
  end_at(70);
  end_at(80);
  EXPECT_THAT(backend.log, ElementsAre("reload", "reload"));
  end_at(90);
  EXPECT_THAT(backend.log, ElementsAre("reload", "reload", "load qev://localhost/stopped.html"))
      << "a third end within a minute: the application's own page";
  commit(backend.stopped_page_url());
  end_at(95);
  EXPECT_EQ(backend.log.size(), 3u) << "the own page ending in the loop too: nothing more";
}

TEST_F(BaseShellTest, TheWebContentEndingWithTheApplicationIsNotLoadedAgain) {
  backend.main_window_created();
  commit("http://127.0.0.1:7480/login");
  backend.web_process_ended(BaseShell::ProcessEnd::requested);
  EXPECT_TRUE(backend.log.empty()) << "ended by the shell itself";

  backend.main_window_close_requested();
  backend.web_process_ended(BaseShell::ProcessEnd::abnormal);
  EXPECT_TRUE(backend.log.empty()) << "the window is closing";

  FakeBackend quitting{config, {}};
  quitting.main_window_created();
  ASSERT_TRUE(quitting.request_exit(0));
  quitting.drain();
  quitting.log.clear();
  quitting.web_process_ended(BaseShell::ProcessEnd::abnormal);
  EXPECT_TRUE(quitting.log.empty()) << "the application has ended";
}

TEST_F(BaseShellTest, ExitEndsTheOpenDialogThenTheWindowThenTheLoopOnce) {
  backend.main_window_created();
  ASSERT_TRUE(backend.begin_dialog([this] {
    backend.log.push_back("dismiss");
    backend.end_dialog();
  }));
  EXPECT_FALSE(backend.begin_dialog([] {})) << "one dialog at a time";
  ASSERT_TRUE(backend.request_exit(3));
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("dismiss", "close", "release", "quit"));
  EXPECT_THAT(events, ElementsAre("destroyed"));
  EXPECT_EQ(backend.exit_status(), 3);
  EXPECT_FALSE(backend.has_webview("main"));
  // A second request finds no window and the loop already ended.
  backend.request_exit(4);
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("dismiss", "close", "release", "quit"));
  EXPECT_TRUE(backend.begin_dialog([] {})) << "the slot was given back";
}

// Work posted from inside a drain waits for the next one: an exit that must
// happen before the running work returns (AppKit's terminate request) runs
// the same path at once instead.
TEST_F(BaseShellTest, ExitNowEndsAtOnceEvenInsideADrain) {
  backend.main_window_created();
  bool drained_inside = false;
  backend.queue().post([&] {
    drained_inside = backend.queue().draining();
    ASSERT_TRUE(backend.request_exit(5));
    EXPECT_TRUE(backend.log.empty()) << "the posted exit waits for the next drain";
    backend.exit_now(6);
  });
  EXPECT_FALSE(backend.queue().draining());
  backend.drain();
  EXPECT_TRUE(drained_inside);
  EXPECT_FALSE(backend.queue().draining());
  EXPECT_THAT(backend.log, ElementsAre("close", "release", "quit"));
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("close", "release", "quit"));
  EXPECT_EQ(backend.exit_status(), 6) << "a later request leaves the ended loop's status";
}

TEST_F(BaseShellTest, DeveloperToolsEndWithTheirPageAndBeforeTheWindow) {
  backend.main_window_created();
  commit("http://127.0.0.1:7480/login");
  EXPECT_EQ(backend.developer_tools_closed, 1) << "a new page ends them";
  backend.main_window_close_requested();
  EXPECT_EQ(backend.developer_tools_closed, 2) << "closing the window ends them first";
  backend.request_exit(0);
  backend.drain();
  EXPECT_EQ(backend.developer_tools_closed, 3) << "and so does every exit";
}

TEST_F(BaseShellTest, NativeUiFollowsTheFramesShownAndSignInTheOrigin) {
  backend.main_window_created();
  EXPECT_EQ(backend.native_ui_voice(), std::nullopt) << "no admitted page yet";
  commit("http://127.0.0.1:7480/login");
  backend.document_started("desk", true, "http://127.0.0.1:7480", true);
  EXPECT_EQ(backend.native_ui_voice(), "");
  backend.document_started("ad", false, "http://127.0.0.9:7480", false);
  EXPECT_EQ(backend.native_ui_voice(), std::nullopt) << "a refused frame is shown";
  EXPECT_EQ(backend.native_ui_voice(model::AskingFrame{"http://127.0.0.1:7480", true}), "")
      << "where the engine names the asking frame, it decides";
  backend.document_ended("ad");
  backend.document_started("cue", false, "http://localhost:7481", true);
  EXPECT_EQ(backend.native_ui_voice(), "http://127.0.0.1:7480 or http://localhost:7481");
  commit("http://127.0.0.9:7480/");
  backend.document_started("outsider", true, "http://127.0.0.9:7480", false);
  EXPECT_EQ(backend.native_ui_voice(model::AskingFrame{"http://127.0.0.9:7480", true}),
            std::nullopt);

  EXPECT_FALSE(backend.admits_sign_in("http://127.0.0.9:7480"));
  EXPECT_FALSE(backend.admits_sign_in("null"));
  EXPECT_TRUE(backend.admits_sign_in("http://127.0.0.1:7481"));
}

TEST_F(BaseShellTest, ExitWithoutAWindowEndsTheLoopWithItsStatus) {
  backend.request_exit(0);
  backend.drain();
  EXPECT_THAT(backend.log, ElementsAre("quit"));
  EXPECT_EQ(backend.exit_status(), 0);
}

TEST_F(BaseShellTest, TheFolderPickerOnTheMainThreadAnswersNoChoiceAtOnce) {
  backend.main_window_created();
  EXPECT_EQ(backend.pick_folder("Choose"), std::nullopt);
  backend.drain();
  EXPECT_TRUE(backend.log.empty()) << "no picker was shown";
}

TEST_F(BaseShellTest, AWorkerWaitsForThePickersChoice) {
  backend.main_window_created();
  auto chosen = std::async(std::launch::async, [this] { return backend.pick_folder("Choose"); });
  ASSERT_TRUE(testing::wait_until([this] {
    backend.drain();
    return static_cast<bool>(backend.answer_picker);
  }));
  EXPECT_THAT(backend.log, ElementsAre("picker Choose"));
  backend.answer_picker("/Volumes/Show/KELVO Desk.app");
  EXPECT_EQ(chosen.get(), "/Volumes/Show/KELVO Desk.app");
}

TEST_F(BaseShellTest, AWorkerWaitingWhenTheLoopEndsGetsNoChoice) {
  backend.main_window_created();
  int scheduled = FakeBackend::drains_scheduled;
  auto chosen = std::async(std::launch::async, [this] { return backend.pick_folder("Choose"); });
  ASSERT_TRUE(testing::wait_until([&] { return FakeBackend::drains_scheduled > scheduled; }));
  backend.queue().close();
  EXPECT_EQ(chosen.get(), std::nullopt);
}

}  // namespace
}  // namespace qev
