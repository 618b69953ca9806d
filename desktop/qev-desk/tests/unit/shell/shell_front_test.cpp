#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>

#include "shell/shell_front.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using ::testing::ElementsAre;
using testing::FakeBackend;

class ShellFrontTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  std::unique_ptr<FakeBackend> backend = std::make_unique<FakeBackend>(config, shell::Handlers{});
  std::optional<shell::OpenFront> open{std::in_place, *backend};
  std::shared_ptr<shell::Shell> front = open->front();
  const std::string label = config.window.label;

  // The application ends: the front closes, then the shell goes.
  void shell_goes() {
    open.reset();
    backend.reset();
  }
};

TEST_F(ShellFrontTest, ReachesTheShellWhileItIsThere) {
  backend->main_window_created();
  EXPECT_TRUE(front->has_webview(label));
  front->navigate(label, "http://127.0.0.1:7480/");
  EXPECT_TRUE(front->request_exit(0));
  backend->drain();
  EXPECT_THAT(backend->log, ElementsAre("load http://127.0.0.1:7480/", "close", "release", "quit"));
}

// What a boot thread or a worker still holds once the application has ended.
TEST_F(ShellFrontTest, AnswersAsAClosedWindowOnceTheShellHasGone) {
  backend->main_window_created();
  shell_goes();
  EXPECT_FALSE(front->has_webview(label));
  EXPECT_FALSE(front->request_exit(0));
  EXPECT_EQ(front->pick_folder("Choose"), std::nullopt);
  EXPECT_FALSE(front->install_menu({}));
  front->eval(label, "1", shell::Audience::any_page);
  front->deliver_to_pages(label, "status", "1", shell::Audience::any_page);
  front->navigate(label, "http://127.0.0.1:7480/");
  front->bring_forward(label);
}

// A worker waits for the picker without holding the shell, so the shell can
// go meanwhile; the wait then ends with no choice.
TEST_F(ShellFrontTest, AWorkerWaitingForThePickerWhenTheShellGoesGetsNoChoice) {
  backend->main_window_created();
  auto chosen = std::async(std::launch::async, [this] { return front->pick_folder("Choose"); });
  ASSERT_TRUE(testing::wait_until([this] {
    backend->drain();
    return static_cast<bool>(backend->answer_picker);
  }));
  shell_goes();
  EXPECT_EQ(chosen.get(), std::nullopt);
}

}  // namespace
}  // namespace qev
