/*
 * Drives shell::run_operation against a FakeBackend and checks the text each operation answers
 * into a shared RecordedAnswers. Facts and window queries answer during the call. Dialogs answer
 * only when the fake window's answer_box or answer_file is called. Image operations run on a
 * worker, and their answer reaches the recorder only after backend.drain runs the main queue.
 * Script dialogs are driven through run_script_dialog with a callback instead. Images are charged
 * against a per-page memory budget. The set of offered operation names must equal the shipped
 * permission list.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "core/base64.hpp"
#include "model/dialog_request.hpp"
#include "shell/operations/operations.hpp"
#include "support/fake_backend.hpp"
#include "support/png_writer.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using shell::Buttons;
using shell::ScriptDialogKind;
using ::testing::ElementsAre;
using testing::FakeWindow;

// Keeps what an operation answered.
using Answers = testing::RecordedAnswers;

// Shared fixture for the operation tests. Members are initialised in declaration order, so config
// exists before the backend that takes it, and the backend exists before the window reference
// bound to it.
class OperationsTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};
  FakeWindow& window = backend.window;
  // Held by shared_ptr because run_operation receives the recorder. A worker can keep its own
  // reference after the call returns, which AJobFinishingAfterTheShellHasGoneReachesNothing relies
  // on.
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();

  // Every call made by run names the document "page", so that document is started before each
  // test.
  void SetUp() override { backend.document_started("page", true); }

  // Sends one call from the fixed loopback origin on behalf of document "page". Whatever it
  // answers is appended to answers->got, whether now or later.
  void run(std::string_view name, std::string_view args = "{}") {
    model::PageCall call{"http://127.0.0.1:7480", std::string(name), std::string(args), "page",
                         true};
    shell::run_operation(backend, call, answers);
  }
};

// Answers arrive in call order. window.toggle_maximize answers null. window.close is refused as
// not found, so it is not in the operation table.
TEST_F(OperationsTest, FactsAndWindowQueriesAnswerAtOnce) {
  for (auto name : {"app.name", "app.version", "app.identifier", "window.title",
                    "window.inner_size", "window.outer_position", "window.is_focused",
                    "window.is_fullscreen", "window.toggle_maximize", "window.close"})
    run(name);
  EXPECT_THAT(answers->got,
              ElementsAre("\"KELVO Desk\"", "\"9.8.7\"", "\"show.example.desk\"", "\"KELVO Desk\"",
                          R"({"height":900.5,"width":1440})", R"({"x":80,"y":48})", "true", "false",
                          "null", "refused: Command window.close not found"));
}

// Once the window no longer exists, window queries answer null instead of refusing, while
// application facts still answer normally.
TEST_F(OperationsTest, WindowQueriesAnswerNullOnceTheWindowIsGone) {
  window.window_exists = false;
  run("window.title");
  run("window.inner_size");
  run("app.name");
  EXPECT_THAT(answers->got, ElementsAre("null", "null", "\"KELVO Desk\""));
}

// Maps the requested buttons and the user's choice to the answer. "ok" always answers null,
// "yes_no" answers true or false, and a declined "ok_cancel" answers false.
TEST_F(OperationsTest, DialogsAnswerWhenTheUserDoes) {
  struct Case {
    std::string buttons_name;
    Buttons buttons;
    bool accepted;
    std::string answer;
  };
  for (const Case& c :
       {Case{"ok", Buttons::ok, true, "null"}, Case{"yes_no", Buttons::yes_no, true, "true"},
        Case{"yes_no", Buttons::yes_no, false, "false"},
        Case{"ok_cancel", Buttons::ok_cancel, false, "false"}}) {
    // Cleared for each case so the checks below see only this case's single box and single answer.
    answers->got.clear();
    window.boxes.clear();
    run("dialog.message",
        R"({"message":"Delete the show?","options":{"title":"Shows","buttons":")" + c.buttons_name +
            R"("}})");
    EXPECT_TRUE(answers->got.empty()) << c.buttons_name << " waits for the user";
    ASSERT_EQ(window.boxes.size(), 1u);
    EXPECT_EQ(window.boxes[0].message, "Delete the show?");
    EXPECT_EQ(window.boxes[0].title, "Shows");
    EXPECT_EQ(window.boxes[0].buttons, c.buttons);
    window.answer_box(shell::MessageBoxAnswer{c.accepted});
    EXPECT_THAT(answers->got, ElementsAre(c.answer)) << c.buttons_name;
  }
  answers->got.clear();
  // Without options, the box title falls back to the product name from the test config.
  run("dialog.message", R"({"message":"No title"})");
  EXPECT_EQ(window.boxes.back().title, "KELVO Desk") << "the product name by default";
  // A chosen path answers as a JSON string, and a cancelled file dialog answers null. The two
  // answers come in the order the dialogs were answered.
  run("dialog.save", "{}");
  window.answer_file("/Users/producer/show.txt");
  run("dialog.open", "{}");
  window.answer_file(std::nullopt);
  EXPECT_THAT(answers->got, ElementsAre("\"/Users/producer/show.txt\"", "null"));
}

// While another dialog is open, every dialog operation is refused immediately with kDialogBusy. No
// box is queued for later.
TEST_F(OperationsTest, ADialogWhileAnotherIsOpenIsRefusedAtOnce) {
  window.dialog_busy = true;
  for (auto name : {"dialog.message", "dialog.message", "dialog.open"})
    run(name, R"({"message":"x","options":{"buttons":"yes_no"}})");
  EXPECT_THAT(answers->got, ElementsAre("refused: " + std::string(model::kDialogBusy),
                                        "refused: " + std::string(model::kDialogBusy),
                                        "refused: " + std::string(model::kDialogBusy)));
}

// The page's own alert, confirm and prompt dialogs. Each answer is recorded as "yes" or "no",
// followed by the typed text or "(null)".
TEST_F(OperationsTest, ThePagesOwnDialogs) {
  std::vector<std::string> results;
  auto record = [&](shell::ScriptDialogAnswer answer) {
    results.push_back(std::string(answer.confirmed ? "yes" : "no") + " " +
                      answer.text.value_or("(null)"));
  };
  // While another dialog is open: dismissed, false, null, at once.
  window.dialog_busy = true;
  // While busy, all three kinds are answered at once as not confirmed with no text, and no box is
  // shown.
  for (auto kind : {ScriptDialogKind::alert, ScriptDialogKind::confirm, ScriptDialogKind::prompt})
    shell::run_script_dialog(window, config, kind, "?", "typed", record);
  EXPECT_THAT(results, ElementsAre("no (null)", "no (null)", "no (null)"));
  EXPECT_TRUE(window.boxes.empty());

  window.dialog_busy = false;
  results.clear();
  // A prompt shows its default text as the box input, offers OK and Cancel, and answers only when
  // the box is answered.
  shell::run_script_dialog(window, config, ScriptDialogKind::prompt, "Name?", "desk", record);
  ASSERT_EQ(window.boxes.size(), 1u);
  EXPECT_EQ(window.boxes[0].input, "desk");
  EXPECT_EQ(window.boxes[0].buttons, Buttons::ok_cancel);
  EXPECT_TRUE(results.empty()) << "the prompt waits for the user";
  window.answer_box(shell::MessageBoxAnswer{true, "Varnel"});
  // A cancelled prompt drops whatever was typed: "ignored" becomes "no (null)".
  shell::run_script_dialog(window, config, ScriptDialogKind::prompt, "Name?", "desk", record);
  window.answer_box(shell::MessageBoxAnswer{false, "ignored"});
  // An alert gets a single OK button and no input field.
  shell::run_script_dialog(window, config, ScriptDialogKind::alert, "Saved", std::nullopt, record);
  EXPECT_EQ(window.boxes.back().buttons, Buttons::ok);
  EXPECT_EQ(window.boxes.back().input, std::nullopt);
  window.answer_box(shell::MessageBoxAnswer{true});
  EXPECT_THAT(results, ElementsAre("yes Varnel", "no (null)", "yes (null)"));
}

// The book is about 900 KiB of two-byte "é". Each shown text must end up at most kMaxDialogText
// bytes and within 8 bytes of it. It must end with a whole "é" followed by "…", so the cut never
// splits a character. A short text passes through unchanged.
TEST_F(OperationsTest, DialogTextsAreCutToWhatAPersonCanRead) {
  // Multi-byte characters, so that the cut must keep them whole.
  std::string book;
  while (book.size() < 900 * 1024) book += "é";
  run("dialog.message", R"({"message":")" + book + R"(","options":{"title":")" + book + R"("}})");
  shell::run_script_dialog(window, config, ScriptDialogKind::prompt, book, book, [](auto) {});
  ASSERT_EQ(window.boxes.size(), 2u);
  for (const std::string& text : {window.boxes[0].message, window.boxes[0].title,
                                  window.boxes[1].message, *window.boxes[1].input}) {
    EXPECT_LE(text.size(), shell::kMaxDialogText);
    EXPECT_GT(text.size(), shell::kMaxDialogText - 8);
    EXPECT_TRUE(text.ends_with("é…"));
  }
  EXPECT_EQ(shell::bounded_dialog_text("short"), "short");
}

// The permission list names exactly the operations the shell offers: none
// listed that is missing, none offered that is not listed.
class ImageOperationsTest : public OperationsTest {
 protected:
  // Images are made off the main thread: runs the call and the main queue
  // until it is answered.
  std::string made(std::string_view name, std::string_view args) {
    // Remembers how many answers existed, sends the call, then runs the main queue every
    // millisecond for up to 20 seconds. It returns the newest answer, or "no answer" if none came
    // in time.
    std::size_t before = answers->got.size();
    run(name, args);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (answers->got.size() == before && std::chrono::steady_clock::now() < deadline) {
      backend.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return answers->got.size() == before ? "no answer" : answers->got.back();
  }
  // Bytes currently charged to document "page" in the session's resource table.
  std::size_t charged() { return backend.session().resources().bytes("page"); }
  // A PNG as image.from_bytes takes it; `damaged`: a byte of its pixel data
  // altered, which only reading the pixels finds.
  static std::string png_bytes(std::uint32_t width, std::uint32_t height, bool damaged = false) {
    // An 8-bit RGBA header, with every pixel byte set to 7 and written as unfiltered rows.
    test::PngHeader header{width, height, 8, test::kRgba};
    auto png = test::png_file(
        header, test::unfiltered_rows(header, std::vector<std::uint8_t>(width * height * 4, 7)));
    if (damaged) png[png.size() - 20] ^= 0xff;
    // Returned as a ready argument object whose "bytes" field holds the base64 of the file.
    return R"({"bytes":")" + base64::encode(std::string(png.begin(), png.end())) + R"("})";
  }
};

// Every image is charged its pixels, four bytes each, however it was made.
TEST_F(ImageOperationsTest, ChargesWidthTimesHeightTimesFour) {
  // The answer is a resource id, so it is all digits. 3 × 5 pixels × 4 bytes = 60.
  EXPECT_THAT(made("image.new", R"({"width":3,"height":5})"), ::testing::MatchesRegex("[0-9]+"));
  EXPECT_EQ(charged(), 3u * 5 * 4);
  made("image.new", R"({"width":2,"height":1,"rgba":[1,2,3,4,5,6,7,8]})");
  // 60 + 2 × 1 × 4 = 68, then 68 + 7 × 2 × 4 = 124.
  EXPECT_EQ(charged(), 60u + 2 * 1 * 4);
  EXPECT_THAT(made("image.from_bytes", png_bytes(7, 2)), ::testing::MatchesRegex("[0-9]+"));
  EXPECT_EQ(charged(), 68u + 7 * 2 * 4);
}

// A page near its budget is refused from the image's header: an image too
// large for the room left, though damaged, gets the budget's word, not the
// damage that reading its pixels would find.
TEST_F(ImageOperationsTest, AnImagePastThePagesRoomIsRefusedBeforeDecoding) {
  const std::string full =
      "refused: Too much memory: a page may hold 128 MiB of images and menus; release some first";
  // 4096 × 4096 × 4 is 64 MiB, and 4096 × 4095 × 4 is 64 MiB − 16384. Together that leaves 16384
  // bytes: room for exactly 4096 more pixels.
  made("image.new", R"({"width":4096,"height":4096})");
  made("image.new", R"({"width":4096,"height":4095})");
  ASSERT_EQ(charged(), (std::size_t{128} << 20) - 4096 * 4) << "room for 4096 pixels";

  // 64 × 65 = 4160 pixels is more than the room, so the header alone refuses it. 64 × 64 = 4096
  // fits, so the damaged one is decoded and its damage is reported. The undamaged 64 × 64 fills
  // the budget exactly, after which even a damaged 1 × 1 gets the budget refusal.
  EXPECT_EQ(made("image.from_bytes", png_bytes(64, 65, true)), full);
  EXPECT_THAT(made("image.from_bytes", png_bytes(64, 64, true)),
              ::testing::StartsWith("refused: The PNG image is damaged"))
      << "an image that fits is read, and its damage found";
  EXPECT_THAT(made("image.from_bytes", png_bytes(64, 64)), ::testing::MatchesRegex("[0-9]+"));
  EXPECT_EQ(made("image.from_bytes", png_bytes(1, 1, true)), full);
}

// The shell goes (the application ends) while a worker still decodes: the
// worker finishes without reaching the shell, and the call is never answered
// into a page that has gone.
TEST_F(ImageOperationsTest, AJobFinishingAfterTheShellHasGoneReachesNothing) {
  // A separate backend, so it can be destroyed while its worker still decodes the 1024 × 1024 PNG.
  // The fixture's own backend is left untouched.
  auto leaving = std::make_unique<testing::FakeBackend>(config, shell::Handlers{});
  leaving->document_started("page", true);
  auto outlived = std::make_shared<Answers>();
  model::PageCall call{"http://127.0.0.1:7480", "image.from_bytes", png_bytes(1024, 1024), "page",
                       true};
  shell::run_operation(*leaving, call, outlived);
  leaving.reset();
  // The worker holds the call's responder until it is done.
  ASSERT_TRUE(testing::wait_until([&] { return outlived.use_count() == 1; }));
  EXPECT_TRUE(outlived->got.empty());
}

// Both lists are sorted before comparing, so order does not matter. A duplicate name on either
// side would still make them differ.
TEST(OperationTable, IsWhatThePermissionListGrants) {
  std::vector<std::string> offered = shell::operation_names();
  std::vector<std::string> listed = acl::shipped().operations;
  std::sort(offered.begin(), offered.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(offered, listed);
}

}  // namespace
}  // namespace qev
