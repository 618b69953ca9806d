/*
 * Tests route_call and PageReply, the path from a page's message to its answer. route_call checks
 * the engine-reported origin against the permission list. It then sends the call to the shell's
 * operations, to the CommandHandler, or refuses it. A PageReply posts its text through the
 * backend's shared queue to a Delivery, prefixed "1" for a result or "0" plus a JSON string for a
 * refusal. It answers only once and rejects if dropped unanswered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "shell/page_channel.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using ::testing::ElementsAre;
using testing::FakeBackend;

// Records what reaches the page.
struct RecordingDelivery : shell::Delivery {
  // Both point into fixture fields, which outlive every reply made in a test.
  std::vector<std::string>* answers;
  std::thread::id* thread;
  explicit RecordingDelivery(std::vector<std::string>* out, std::thread::id* on)
      : answers(out), thread(on) {}
  void deliver(const std::string& text) override {
    answers->push_back(text);
    *thread = std::this_thread::get_id();
  }
};

class PageChannelTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  std::vector<shell::Call> commands;
  // When false, the handler declines every command, and routing reports the command as not found.
  bool knows_command = true;
  // Records the commands it is handed and answers each with {}.
  struct RecordingCommands : shell::CommandHandler {
    PageChannelTest& test;
    explicit RecordingCommands(PageChannelTest& test) : test(test) {}
    // Returning false declines the call. Otherwise the call is recorded and resolved at once with
    // an empty object.
    bool handle(shell::Call call) override {
      if (!test.knows_command) return false;
      test.commands.push_back(call);
      call.responder->resolve("{}");
      return true;
    }
  };
  // The command handler fills the fifth Handlers slot, and the other four are null. It captures
  // the fixture, so it must not outlive it.
  FakeBackend backend{config, shell::Handlers{nullptr, nullptr, nullptr, nullptr,
                                              std::make_shared<RecordingCommands>(*this)}};
  std::vector<std::string> answers;
  std::thread::id delivered_on;

  // Each reply delivers through the backend's shared queue into answers, and records the thread
  // that delivered.
  std::shared_ptr<shell::PageReply> reply() {
    return std::make_shared<shell::PageReply>(
        backend.shared_queue(), std::make_shared<RecordingDelivery>(&answers, &delivered_on));
  }
  void route(std::optional<model::PageCall> call, std::string engine_origin) {
    shell::route_call(backend, std::move(call), std::move(engine_origin), reply());
  }
};

TEST_F(PageChannelTest, TheEnginesOriginDecidesNeverTheMessages) {
  struct Case {
    std::string message_origin, engine_origin;
    std::string answer;
  };
  // A rejected reply: "0" followed by the message as a JSON string.
  const std::string refused = "0\"Command app_info not allowed by ACL\"";
  for (const Case& c : {
           Case{"http://127.0.0.1:7480", "http://127.0.0.1:7480", "1{}"},
           Case{"http://127.0.0.1:7480", "http://127.0.0.9:7480", refused},
           Case{"http://127.0.0.9:7480", "http://127.0.0.1:7480", "1{}"},
           Case{"http://127.0.0.1:7480", "null", refused},
           Case{"qev://localhost", "", refused},
       }) {
    answers.clear();
    route(model::PageCall{c.message_origin, "app_info", "{}"}, c.engine_origin);
    EXPECT_THAT(answers, ElementsAre(c.answer)) << c.message_origin << " / " << c.engine_origin;
  }
}

TEST_F(PageChannelTest, CallsGoToTheOperationsTheCommandsOrNowhere) {
  // In order: no call at all is "Invalid call"; app.name is a shell operation; host_status is
  // granted and reaches the handler with its arguments; delete_shows is not granted; and a granted
  // command the handler declines is reported as not found.
  route(std::nullopt, "http://127.0.0.1:7480");
  route(model::PageCall{"", "app.name", ""}, "http://127.0.0.1:7480");
  route(model::PageCall{"", "host_status", "{\"a\":1}"}, "http://127.0.0.1:7480");
  // A command the handler knows but the list does not grant never reaches it.
  route(model::PageCall{"", "delete_shows", "{}"}, "http://127.0.0.1:7480");
  knows_command = false;
  route(model::PageCall{"", "host_status", ""}, "http://127.0.0.1:7480");
  EXPECT_THAT(answers, ElementsAre("0\"Invalid call\"", "1\"KELVO Desk\"", "1{}",
                                   "0\"Command delete_shows not found\"",
                                   "0\"Command host_status not found\""));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].name, "host_status");
  EXPECT_EQ(commands[0].args_json, "{\"a\":1}");
  // Commands routed here are labelled with the main webview.
  EXPECT_EQ(commands[0].webview_label, "main");
}

// The first resolve wins, giving "1" + "1" = "11", and later resolves and rejects are ignored. A
// reply destroyed without any answer rejects on its own.
TEST_F(PageChannelTest, AReplyAnswersOnceAndRejectsWhenDroppedUnanswered) {
  {
    auto answered = reply();
    answered->resolve("1");
    answered->reject("late");
    answered->resolve("2");
  }
  reply().reset();
  EXPECT_THAT(answers, ElementsAre("11", "0\"The call ended without an answer.\""));
}

TEST_F(PageChannelTest, AnAnswerFromAWorkerReachesThePageOnTheMainThread) {
  // Resolving on another thread only queues the delivery. It reaches the page when the main thread
  // drains, and on that thread.
  std::thread([r = reply()] { r->resolve("true"); }).join();
  EXPECT_TRUE(answers.empty()) << "nothing before the main thread drains";
  backend.drain();
  EXPECT_THAT(answers, ElementsAre("1true"));
  EXPECT_EQ(delivered_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace qev
