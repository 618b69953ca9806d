#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/operations/operations.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using ::testing::ElementsAre;

using Answers = testing::RecordedAnswers;

class WindowOperationsTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};
  testing::FakeWindow& window = backend.window;

  void SetUp() override { backend.document_started("page", true); }

  std::string run(std::string_view name, std::string_view args = "{}") {
    auto answers = std::make_shared<Answers>();
    shell::run_operation(
        backend, {"http://127.0.0.1:7480", std::string(name), std::string(args), "page", true},
        answers);
    EXPECT_EQ(answers->got.size(), 1u) << name;
    return answers->got.empty() ? "" : answers->got.front();
  }
};

constexpr char kLeft[] =
    R"({"name":"left","position":{"x":0,"y":0},"scale_factor":2,"size":{"height":1080,"width":1920},)"
    R"("work_area":{"position":{"x":0,"y":24},"size":{"height":1056,"width":1920}}})";
constexpr char kRight[] =
    R"({"name":"right","position":{"x":1920,"y":0},"scale_factor":1,"size":{"height":1024,"width":1280},)"
    R"("work_area":{"position":{"x":1920,"y":0},"size":{"height":1024,"width":1280}}})";

TEST_F(WindowOperationsTest, QueriesAnswerInTheShapesPagesRead) {
  struct Case {
    const char* name;
    std::string answer;
  } cases[] = {
      {"window.theme", R"("dark")"},
      {"window.inner_position", R"({"x":80,"y":76})"},
      {"window.outer_size", R"({"height":928.5,"width":1440})"},
      {"window.scale_factor", "2"},
      {"window.current_monitor", kLeft},
      {"window.primary_monitor", kLeft},
      {"window.available_monitors", std::string("[") + kLeft + "," + kRight + "]"},
      {"window.cursor_position", R"({"x":100.5,"y":200})"},
      {"window.is_minimized", "false"},
      {"window.is_enabled", "true"},
      {"window.is_always_on_top", "false"},
      {"window.activity_name", "null"},
      {"webview.list", R"([{"label":"main","window":"main"}])"},
      {"webview.position", R"({"x":0,"y":28})"},
      {"webview.size", R"({"height":872.5,"width":1440})"},
      {"app.shell_version", R"("FakeKit 1.0")"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.name), c.answer) << c.name;
}

// Each flag is read from the window, one operation one flag: with that flag
// alone turned over, only its operation's answer turns over.
TEST_F(WindowOperationsTest, EachFlagQueryReadsItsOwnFlag) {
  using Flags = testing::FakeWindow::Flags;
  const std::pair<const char*, bool Flags::*> flags[] = {
      {"window.is_focused", &Flags::focused},
      {"window.is_fullscreen", &Flags::fullscreen},
      {"window.is_maximized", &Flags::maximized},
      {"window.is_minimized", &Flags::minimized},
      {"window.is_visible", &Flags::visible},
      {"window.is_enabled", &Flags::enabled},
      {"window.is_decorated", &Flags::decorated},
      {"window.is_closable", &Flags::closable},
      {"window.is_maximizable", &Flags::maximizable},
      {"window.is_minimizable", &Flags::minimizable},
      {"window.is_resizable", &Flags::resizable},
      {"window.is_always_on_top", &Flags::always_on_top},
  };
  for (bool value : {true, false}) {
    for (const auto& [turned, flag] : flags) {
      window.flags = Flags{};
      for (const auto& [name, other] : flags) window.flags.*other = !value;
      window.flags.*flag = value;
      for (const auto& [name, other] : flags)
        EXPECT_EQ(run(name), (name == turned) == value ? "true" : "false")
            << name << " with only " << turned << " " << value;
    }
  }
  window.shown_theme = shell::Theme::light;
  EXPECT_EQ(run("window.theme"), R"("light")");
}

// Each monitor holds its left and top edges, not its right and bottom ones.
TEST_F(WindowOperationsTest, TheMonitorAtAPointIsTheOneWhoseAreaHoldsIt) {
  struct Case {
    const char* point;
    std::string answer;
  } cases[] = {
      {R"({"x":0,"y":0})", kLeft},
      {R"({"x":1919.5,"y":1079.5})", kLeft},
      {R"({"x":1920,"y":0})", kRight},
      {R"({"x":3199,"y":1023})", kRight},
      {R"({"x":3200,"y":10})", "null"},
      {R"({"x":2000,"y":1024})", "null"},  // below the shorter right monitor
      {R"({"x":-1,"y":10})", "null"},
      {R"({"x":10,"y":-0.5})", "null"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(run("window.monitor_from_point", c.point), c.answer) << c.point;
  EXPECT_EQ(run("window.monitor_from_point", R"({"x":1})"), "refused: Missing argument `y`");
}

TEST_F(WindowOperationsTest, OnceTheWindowIsGoneQueriesAnswerNullAndListsAreEmpty) {
  window.window_exists = false;
  std::vector<std::string> got;
  for (auto name : {"window.available_monitors", "window.current_monitor", "window.cursor_position",
                    "webview.position", "webview.toggle_devtools", "window.list", "webview.list"})
    got.push_back(run(name));
  got.push_back(run("window.monitor_from_point", R"({"x":1,"y":1})"));
  EXPECT_THAT(got, ElementsAre("null", "null", "null", "null", "null", "[]", "[]", "null"));
  EXPECT_EQ(window.devtools_toggles, 0);
}

TEST_F(WindowOperationsTest, TogglingTheDeveloperToolsAsksTheWindowOnceACall) {
  EXPECT_EQ(run("webview.toggle_devtools"), "null");
  EXPECT_EQ(run("webview.toggle_devtools"), "null");
  EXPECT_EQ(window.devtools_toggles, 2);
}

}  // namespace
}  // namespace qev
