/*
 * Tests the per-page bookkeeping of the shell and the operations built on it. PageResources hands
 * out numeric ids, checks owner and kind on each lookup, and limits counts and bytes per document
 * and for the whole window, refunding as resources go. PageSession tracks the top document and its
 * frames, ends all of them and what they held when a new top document starts, and admits frames
 * only up to a bound. PageEventsTest drives listen, emit, application and path operations through
 * run_operation on a FakeBackend and checks both the recorded answers and the delivered events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/operations/operations.hpp"
#include "shell/page/page_session.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using shell::OperationError;
using shell::PageResources;
using shell::ResourceKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts live instances through a shared counter, so a test can see the moment the resources
// holding a Tracked let it go.
struct Tracked {
  int* alive;
  explicit Tracked(int* counter) : alive(counter) { ++*alive; }
  ~Tracked() { --*alive; }
};

// Runs one call and returns the OperationError message it throws, or "accepted" when it throws
// none; any other exception type propagates and fails the test.
std::string refusal(const std::function<void()>& run) {
  try {
    run();
  } catch (const OperationError& error) {
    return error.what();
  }
  return "accepted";
}

TEST(PageResources, BelongToTheirDocumentAndGoWithIt) {
  PageResources resources;
  int alive = 0;
  // Ids are handed out across the whole object, not per document: a is 1 and b is 2, as the
  // refusal messages below show.
  auto a = resources.add("a", ResourceKind::image, std::make_shared<Tracked>(&alive));
  auto b = resources.add("b", ResourceKind::menu, std::make_shared<Tracked>(&alive));
  EXPECT_EQ(alive, 2);
  EXPECT_NE(a, b);
  EXPECT_NE(resources.get<Tracked>("a", a, ResourceKind::image), nullptr);
  // Ids are looked up within the named document only, so document b asking for a's id is told it
  // does not exist.
  EXPECT_EQ(refusal([&] { resources.get<Tracked>("b", a, ResourceKind::image); }),
            "Unknown resource 1: this page holds no resource with that id")
      << "another document's id is unknown to it";
  EXPECT_EQ(refusal([&] { resources.get<Tracked>("a", a, ResourceKind::menu); }),
            "Resource 1 is not a menu");
  EXPECT_EQ(refusal([&] { resources.close("a", 99); }),
            "Unknown resource 99: this page holds no resource with that id");
  // Releasing a document drops every resource it held, so the Tracked it owned is destroyed at
  // once.
  resources.release_document("a");
  EXPECT_EQ(alive, 1) << "the native side goes with the document";
  resources.close("b", b);
  EXPECT_EQ(alive, 0);
  // Once closed, an id is unknown, so a second close is refused rather than ignored.
  EXPECT_EQ(refusal([&] { resources.close("b", b); }),
            "Unknown resource 2: this page holds no resource with that id");
}

TEST(PageResources, AFloodIsRefusedPerDocumentAndInTotal) {
  PageResources resources;
  // Fills "flood" to exactly its per-document limit; null payloads count like any other resource.
  for (std::size_t i = 0; i < PageResources::kPerDocument; ++i)
    resources.add("flood", ResourceKind::menu_item, nullptr);
  EXPECT_EQ(refusal([&] { resources.add("flood", ResourceKind::menu_item, nullptr); }),
            "Too many resources: a page may hold 4096; release some first");
  // One document's full quota does not stop another document.
  EXPECT_EQ(refusal([&] { resources.add("other", ResourceKind::menu_item, nullptr); }), "accepted");
  // Fills d0, d1 and d2 until the window total refuses an add. With the 4096 per page and 16384 in
  // total that the messages name, d2 stops after 4095: 4096 flood + 1 other + 4096 + 4096 + 4095 =
  // 16384. The count check stops each document at its own limit before it trips the per-page
  // refusal instead of the total.
  for (int document = 0; document < 3; ++document)
    for (std::size_t i = 0; i < PageResources::kPerDocument; ++i)
      if (resources.count("d" + std::to_string(document)) < PageResources::kPerDocument &&
          refusal([&] {
            resources.add("d" + std::to_string(document), ResourceKind::image, nullptr);
          }) != "accepted")
        break;
  EXPECT_EQ(refusal([&] { resources.add("late", ResourceKind::image, nullptr); }),
            "Too many resources: the window's pages hold 16384; release some first");
  // Releasing flood frees 4096 places in the total, so the late document is admitted.
  resources.release_document("flood");
  EXPECT_EQ(refusal([&] { resources.add("late", ResourceKind::image, nullptr); }), "accepted");
}

TEST(PageResources, BytesAreBoundedPerDocumentAndInTotalAndRefundedAsTheyGo) {
  PageResources resources;
  constexpr std::size_t kImage = std::size_t{64} << 20;  // 4096 × 4096 RGBA
  // Two 64 MiB images fill a's 128 MiB page budget exactly.
  auto first = resources.add("a", ResourceKind::image, nullptr, kImage);
  resources.add("a", ResourceKind::image, nullptr, kImage);
  EXPECT_EQ(refusal([&] { resources.add("a", ResourceKind::image, nullptr, kImage); }),
            "Too much memory: a page may hold 128 MiB of images and menus; release some first");
  // Once full, even a one-byte menu item is refused, because images and menus share one byte
  // budget.
  EXPECT_EQ(refusal([&] { resources.add("a", ResourceKind::menu_item, nullptr, 1); }),
            "Too much memory: a page may hold 128 MiB of images and menus; release some first");
  resources.add("b", ResourceKind::image, nullptr, kImage);
  resources.add("b", ResourceKind::image, nullptr, kImage);
  // a and b hold 128 MiB each, the whole 256 MiB window total, so c is refused although it holds
  // nothing yet.
  EXPECT_EQ(refusal([&] { resources.add("c", ResourceKind::image, nullptr, kImage); }),
            "Too much memory: the window's pages hold 256 MiB of images and menus; release some "
            "first");
  // Closing a's first image brings a to 64 MiB and the window to 192 MiB, which leaves room for
  // c's image below.
  resources.close("a", first);
  EXPECT_EQ(resources.bytes("a"), kImage) << "closing refunds";
  auto again = resources.add("c", ResourceKind::image, nullptr, kImage);
  // After b goes, the window holds 128 MiB: 64 in a and 64 in c.
  resources.release_document("b");
  EXPECT_EQ(resources.bytes("b"), 0u);
  auto label = resources.add("c", ResourceKind::menu_item, nullptr, 600);
  // recharge replaces the item's charge instead of adding to it: 600 becomes 900, so c holds 64
  // MiB + 900 bytes, not 64 MiB + 1500.
  resources.recharge("c", label, 900);
  EXPECT_EQ(resources.bytes("c"), kImage + 900);
  // Recharging the label to 128 MiB would bring c to 192 MiB, over its 128 MiB page budget.
  EXPECT_EQ(refusal([&] { resources.recharge("c", label, 2 * kImage); }),
            "Too much memory: a page may hold 128 MiB of images and menus; release some first");
  EXPECT_EQ(resources.bytes("c"), kImage + 900) << "a refused charge changes nothing";
  resources.close("c", again);
  // release_all empties every document, so a full 64 MiB image fits again.
  resources.release_all();
  EXPECT_EQ(refusal([&] { resources.add("d", ResourceKind::image, nullptr, kImage); }), "accepted");
}

TEST(PageSession, ANewTopDocumentEndsEveryOtherAndWhatTheyHeld) {
  shell::PageSession session;
  int alive = 0;
  // document_started returns the ids of the documents it ended; the first top document ends
  // nothing.
  EXPECT_THAT(session.document_started("top1", true), IsEmpty());
  session.document_started("frame1", false);
  session.document_started("top1", true);  // said twice: still the same page
  EXPECT_TRUE(session.live("frame1"));
  EXPECT_TRUE(session.is_top("top1"));
  EXPECT_FALSE(session.is_top("frame1"));
  session.resources().add("top1", ResourceKind::image, std::make_shared<Tracked>(&alive));
  session.resources().add("frame1", ResourceKind::image, std::make_shared<Tracked>(&alive));
  session.listeners().listen("top1", shell::ListenerKind::page_event, "saved", 1);

  // A different top id ends the previous top and every frame, together with their resources and
  // listeners; the ids come back here as frame1 then top1.
  EXPECT_THAT(session.document_started("top2", true), ElementsAre("frame1", "top1"));
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(session.live("top1"));
  EXPECT_THAT(session.listeners().audience(shell::ListenerKind::page_event, "saved"), IsEmpty());

  // After top2 there are no frames, so f0 up to f(kMaxFrames - 1) are admitted and the three after
  // them are not live.
  for (std::size_t i = 0; i < shell::PageSession::kMaxFrames + 3; ++i)
    session.document_started("f" + std::to_string(i), false);
  EXPECT_TRUE(session.live("f0"));
  EXPECT_FALSE(session.live("f" + std::to_string(shell::PageSession::kMaxFrames)))
      << "frames past the bound hold nothing";
  // end_all returns the ids it ended, and the top document is among them.
  EXPECT_THAT(session.end_all(), ::testing::Contains("top2"));
  EXPECT_FALSE(session.live("top2"));
}

TEST(PageSession, RefusedFramesTakeNoPlaceAndEndedFramesGiveTheirsBack) {
  shell::PageSession session;
  int alive = 0;
  // The third argument is the document's origin and the fourth says whether the frame is admitted;
  // a refused frame is never live and holds nothing.
  session.document_started("top", true, "http://127.0.0.1:7480", true);
  // A refused frame reloading itself over and over: each load a new document.
  for (std::size_t i = 0; i < 3 * shell::PageSession::kMaxFrames; ++i) {
    std::string reload = "refused" + std::to_string(i);
    session.document_started(reload, false, "http://127.0.0.9:7480", false);
    EXPECT_FALSE(session.live(reload));
    session.document_ended(reload);
  }
  // refused_frame reflects refused frames still going, so it is false again once every reload has
  // ended.
  EXPECT_FALSE(session.shown().refused_frame) << "every refused document has ended";
  session.document_started("refused", false, "http://127.0.0.9:7480", false);
  EXPECT_TRUE(session.shown().refused_frame);

  // An admitted frame reloading itself: its place is free again each time.
  for (std::size_t i = 0; i < 3 * shell::PageSession::kMaxFrames; ++i) {
    std::string reload = "own" + std::to_string(i);
    session.document_started(reload, false, "http://127.0.0.1:7480", true);
    // Each admitted reload gets a place because the ended one before it gave its place back; 3 ×
    // kMaxFrames reloads would otherwise run past the bound.
    ASSERT_TRUE(session.live(reload)) << "reload " << i;
    session.resources().add(reload, ResourceKind::image, std::make_shared<Tracked>(&alive));
    // document_ended returns true for an ended frame, and the frame's resources go with it.
    EXPECT_TRUE(session.document_ended(reload));
    EXPECT_EQ(alive, 0) << "what an ended frame held goes with it";
  }
  session.document_started("desk frame", false, "http://localhost:7481", true);
  // An admitted frame is its own owner.
  EXPECT_EQ(session.owner("desk frame"), "desk frame");
  // Only live admitted frames are listed: neither the top document's origin nor the origins of
  // ended frames appear.
  EXPECT_THAT(session.shown().admitted_frame_origins, ElementsAre("http://localhost:7481"));
  EXPECT_FALSE(session.document_ended("top")) << "the top document ends only with the next";
  EXPECT_TRUE(session.is_top("top"));

  // A new top document also ends the refused frame, so refused_frame is cleared.
  session.document_started("next", true, "http://127.0.0.1:7480", true);
  EXPECT_FALSE(session.shown().refused_frame) << "a new page starts with no frames";
}

// Through the operations, as a page reaches them.
class PageEventsTest : public ::testing::Test {
 protected:
  using Answers = testing::RecordedAnswers;
  // Each test gets a fresh config, backend and record; answers collects one entry per call, in
  // order.
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};
  std::shared_ptr<Answers> answers = std::make_shared<Answers>();

  // Operations need the main window, so it exists before any document starts.
  void SetUp() override { backend.main_window_created(); }
  // Every call comes from the same origin; document and top say which document of that page made
  // it.
  void run(std::string_view document, bool top, std::string_view name, std::string_view args) {
    shell::run_operation(backend,
                         model::PageCall{"http://127.0.0.1:7480", std::string(name),
                                         std::string(args), std::string(document), top},
                         answers);
  }
};

TEST_F(PageEventsTest, AnEmittedEventReachesTheTopDocumentsListenersOnly) {
  backend.document_started("top", true);
  backend.document_started("frame", false);
  // Listener ids count from 1, so handlers 7 and 8 get ids 1 and 2, while the frame's attempt and
  // the invalid name get none.
  run("top", true, "event.listen", R"({"event":"cue/next","handler":7})");
  run("top", true, "event.listen", R"({"event":"cue/next","handler":8})");
  run("frame", false, "event.listen", R"({"event":"cue/next","handler":9})");
  run("top", true, "event.listen", R"({"event":"bad name!","handler":1})");
  // The payload passes through as JSON: "</script>" is kept as is, and the escaped character
  // reaches the recorded event as the character itself.
  run("top", true, "event.emit", R"({"event":"cue/next","payload":{"take":"</script>\u2028"}})");
  // A target other than "main" answers null and delivers nothing; only "main" reaches the top
  // document.
  run("top", true, "event.emit_to", R"({"target":"elsewhere","event":"cue/next"})");
  // Unlistening id 1 removes handler 7, so the last event goes to handler 8 alone.
  run("top", true, "event.unlisten", R"({"id":1})");
  run("top", true, "event.emit_to", R"({"target":"main","event":"cue/next"})");
  EXPECT_THAT(answers->got,
              ElementsAre("1", "2",
                          "refused: Listeners can only be added by the window's top document, "
                          "not a frame",
                          "refused: Invalid event name: use 1 to 256 letters, digits, \"-\", "
                          "\"/\", \":\", \"_\" or \".\"",
                          "null", "null", "null", "null"));
  EXPECT_THAT(
      backend.events(),
      ElementsAre(
          "top "
          "{\"handlers\":[7,8],\"event\":\"cue/next\",\"payload\":{\"take\":\"</script>\u2028\"}}",
          R"(top {"handlers":[8],"event":"cue/next","payload":null})"));

  // A new top document ends "top" and its listeners, so a later emit from it delivers nothing and
  // a listen from it is refused like one from a frame.
  backend.document_started("next", true);
  run("top", true, "event.emit", R"({"event":"cue/next"})");
  EXPECT_EQ(backend.events().size(), 2u) << "the old page's listeners went with it";
  run("top", true, "event.listen", R"({"event":"cue/next","handler":7})");
  EXPECT_EQ(answers->got.back(),
            "refused: Listeners can only be added by the window's top document, not a frame");
}

TEST_F(PageEventsTest, ApplicationEventsReachTheirListenersAndQuitIsSentOnTheWayOut) {
  backend.document_started("top", true);
  run("top", true, "app.listen", R"({"event":"theme","handler":3})");
  run("top", true, "app.listen", R"({"event":"quit","handler":4})");
  // quit is a known application event; reboot is not, and is refused.
  run("top", true, "app.listen", R"({"event":"reboot","handler":5})");
  backend.application_event("theme", "\"dark\"");
  // No listener asked for focus, so it produces no event.
  backend.application_event("focus");
  // Exiting sends quit to its listener, as the second recorded event shows.
  backend.request_exit(0);
  backend.drain();
  // The last answer is still the refusal for reboot, so application events and the exit add no
  // answers.
  EXPECT_THAT(answers->got.back(),
              "refused: Unknown application event: expected focus, blur, shown, hidden, theme or "
              "quit");
  EXPECT_THAT(backend.events(),
              ElementsAre(R"(top {"handlers":[3],"event":"theme","payload":"dark"})",
                          R"(top {"handlers":[4],"event":"quit","payload":null})"));
}

TEST_F(PageEventsTest, PathOperationsAnswerFromTheText) {
  backend.document_started("top", true);
  struct Case {
    std::string name, args, answer;
  };
  // The record is cleared before each case, so every call must give exactly the one answer
  // expected.
  for (const Case& c : {
           // path.join lets ".." drop "Shows" and skips "./", giving "/Cues/a.txt"; path.normalize
           // below keeps the trailing slash; resolve_directory refuses a path that climbs out of
           // its folder and any folder name not in its list.
           Case{"path.join", R"({"paths":["/Shows","..","Cues","./a.txt"]})", R"("/Cues/a.txt")"},
           Case{"path.basename", R"({"path":"/Shows/cue.mp4","ext":".mp4"})", R"("cue")"},
           Case{"path.extname", R"({"path":"/Shows/cue.mp4"})", R"(".mp4")"},
           Case{"path.dirname", R"({"path":"/Shows/cue.mp4"})", R"("/Shows")"},
           Case{"path.is_absolute", R"({"path":"Shows"})", "false"},
           Case{"path.normalize", R"({"path":"/a//b/../c/"})", R"("/a/c/")"},
           Case{"path.resolve_directory", R"({"directory":"app_data","path":"logs/x.txt"})",
                R"("/Users/producer/Library/Application Support/show.example.desk/logs/x.txt")"},
           Case{"path.resolve_directory", R"({"directory":"temp"})", R"("/var/folders/xy/T")"},
           Case{"path.resolve_directory", R"({"directory":"app_data","path":"../../etc"})",
                "refused: Invalid argument `path`: a relative path that stays inside the folder"},
           Case{"path.resolve_directory", R"({"directory":"root"})",
                "refused: Unknown folder: expected home, app_data, app_config, app_cache, "
                "app_log, temp, documents, downloads, desktop or pictures"},
           Case{"path.join", R"({"paths":"/a"})",
                "refused: Invalid argument `paths`: expected an array of strings"},
       }) {
    answers->got.clear();
    run("top", true, c.name, c.args);
    EXPECT_THAT(answers->got, ElementsAre(c.answer)) << c.name << " " << c.args;
  }
}

}  // namespace
}  // namespace qev
