#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/operations/operations.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using shell::Theme;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Answers = testing::RecordedAnswers;

class ApplicationEventsTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};

  void SetUp() override {
    backend.main_window_created();
    backend.document_started("page", true);
  }

  std::string listen(std::string document, std::string_view event, int handler) {
    auto answers = std::make_shared<Answers>();
    model::PageCall call{
        "http://127.0.0.1:7480", "app.listen",
        R"({"event":")" + std::string(event) + R"(","handler":)" + std::to_string(handler) + "}",
        std::move(document), true};
    shell::run_operation(backend, call, answers);
    return answers->got.empty() ? "" : answers->got.front();
  }
};

TEST_F(ApplicationEventsTest, AnEventReachesTheHandlersListeningInTheTopDocument) {
  listen("page", "focus", 7);
  listen("page", "focus", 8);
  listen("page", "theme", 9);
  backend.application_event("focus");
  backend.application_event("blur");  // nobody listens
  EXPECT_THAT(backend.events(),
              ElementsAre(R"(page {"handlers":[7,8],"event":"focus","payload":null})"));
}

TEST_F(ApplicationEventsTest, AFramesDocumentCannotListenAndAnEndedOneHearsNothingMore) {
  backend.document_started("frame", false);
  EXPECT_EQ(listen("frame", "focus", 1),
            "refused: Listeners can only be added by the window's top document, not a frame");
  listen("page", "focus", 2);
  backend.document_started("next page", true);  // a navigation ends "page"
  backend.application_event("focus");
  EXPECT_THAT(backend.events(), IsEmpty());

  listen("next page", "focus", 3);
  backend.main_window_destroyed([] {});
  backend.application_event("focus");
  EXPECT_THAT(backend.events(), IsEmpty());
}

TEST_F(ApplicationEventsTest, VisibilityIsToldOnlyWhenItChanges) {
  listen("page", "shown", 1);
  listen("page", "hidden", 2);
  for (bool shown : {true, true, false, false, true}) backend.visibility_seen(shown);
  std::vector<std::string> events;
  for (const std::string& script : backend.events())
    events.push_back(script.find(R"("shown")") != std::string::npos ? "shown" : "hidden");
  EXPECT_THAT(events, ElementsAre("shown", "hidden", "shown"));
}

// The first theme is the one the window starts with; only a change is news,
// and its payload names the new theme.
TEST_F(ApplicationEventsTest, ThemeIsToldOnlyWhenItChangesWithTheNewOne) {
  listen("page", "theme", 4);
  for (Theme theme : {Theme::light, Theme::light, Theme::dark, Theme::dark, Theme::light})
    backend.theme_seen(theme);
  EXPECT_THAT(backend.events(),
              ElementsAre(R"(page {"handlers":[4],"event":"theme","payload":"dark"})",
                          R"(page {"handlers":[4],"event":"theme","payload":"light"})"));
}

}  // namespace
}  // namespace qev
