/*
 * Tests the tray-icon operations a page reaches and the files behind tray icons.
 * TrayOperationsTest sends each call through run_operation to a FakeBackend whose FakeTrays
 * records every icon made, its look and whether it is still on screen, so a test checks both the
 * answer and what the backend was told. Icons are resources of the document that made them, with
 * ids unique per window, and they leave the screen when closed or removed or when their document
 * or window ends. Further tests cover how the icon folder's parent is chosen and how icon files
 * and their private folder are made and removed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "core/image.hpp"
#include "shell/operations/operations.hpp"
#include "shell/page/tray_icon_folder.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::FakeTrays;
using ::testing::HasSubstr;

using Answers = testing::RecordedAnswers;

class TrayOperationsTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};
  // The backend's own fake: icons[i] is the i-th icon made, and its entry stays after the icon
  // leaves the screen.
  FakeTrays& trays = backend.native_trays;

  // Every test starts with the main window and a top document "page", which makes calls by
  // default.
  void SetUp() override {
    backend.main_window_created();
    backend.document_started("page", true);
  }

  // The one answer of one call from `document`.
  std::string run(std::string_view name, std::string_view args = "{}",
                  std::string document = "page") {
    // A fresh record for each call, so the answer checked belongs to this call alone.
    auto answers = std::make_shared<Answers>();
    model::PageCall call{"http://127.0.0.1:7480", std::string(name), std::string(args),
                         std::move(document), true};
    shell::run_operation(backend, call, answers);
    // Each call should give exactly one answer; a missing answer fails the test and yields an
    // empty string.
    EXPECT_EQ(answers->got.size(), 1u) << name;
    return answers->got.empty() ? "" : answers->got.front();
  }

  // A new tray icon's rid.
  int make(std::string_view args = "{}", std::string document = "page") {
    // Parsing with exceptions off gives a discarded value for a refusal's text, so the expectation
    // fails and make returns 0 instead of throwing.
    auto answer = nlohmann::json::parse(run("tray.new", args, std::move(document)), nullptr, false);
    EXPECT_TRUE(answer.is_object()) << answer;
    return answer.is_object() ? answer["rid"].get<int>() : 0;
  }

  // with_rid(3, R"("title":"x")") gives {"rid":3,"title":"x"}; an empty rest gives {"rid":3}.
  static std::string with_rid(int rid, std::string_view rest) {
    return "{\"rid\":" + std::to_string(rid) + (rest.empty() ? "" : ",") + std::string(rest) + "}";
  }
};

TEST_F(TrayOperationsTest, NewShowsWhatThePageAskedAndMakesUpIds) {
  // Without an id the icon gets a made-up one; rids count from 1 in the window.
  EXPECT_EQ(run("tray.new"), R"({"id":"tray-1","rid":1})");
  EXPECT_EQ(run("tray.new", R"({"id":"tray-2"})"), R"({"id":"tray-2","rid":2})");
  EXPECT_EQ(run("tray.new"), R"({"id":"tray-3","rid":3})") << "a made-up id skips live ones";
  EXPECT_EQ(run("tray.new", R"({"id":"status","title":"On air","tooltip":"Varnel desk",)"
                            R"("visible":false,"icon_as_template":true,)"
                            R"("show_menu_on_left_click":false})"),
            R"({"id":"status","rid":4})");

  ASSERT_EQ(trays.icons.size(), 4u);
  // An icon made with no arguments is visible, opens its menu on left click, is not a template and
  // has no title, tooltip, icon or folder.
  const shell::TrayLook& plain = trays.icons[0]->look;
  EXPECT_TRUE(plain.visible);
  EXPECT_TRUE(plain.menu_on_left_click);
  EXPECT_FALSE(plain.icon_is_template);
  EXPECT_FALSE(plain.title || plain.tooltip || plain.icon || plain.icon_folder);
  const shell::TrayLook& asked = trays.icons[3]->look;
  EXPECT_EQ(asked.title, "On air");
  EXPECT_EQ(asked.tooltip, "Varnel desk");
  EXPECT_FALSE(asked.visible);
  EXPECT_TRUE(asked.icon_is_template);
  EXPECT_FALSE(asked.menu_on_left_click);
}

TEST_F(TrayOperationsTest, AnIdNamesOneLiveIconInTheWindow) {
  backend.document_started("frame", false);
  make(R"({"id":"status"})");
  // Ids are checked across the whole window, so the frame cannot reuse the page's id.
  EXPECT_EQ(run("tray.new", R"({"id":"status"})", "frame"),
            "refused: A tray icon with the id \"status\" already exists");
  EXPECT_EQ(run("tray.new", R"({"id":""})"), "refused: A tray icon's id must not be empty");
  EXPECT_EQ(run("tray.new", R"({"id":7})"), "refused: Invalid argument `id`: expected a string");
  // Refused calls leave no icon behind.
  EXPECT_EQ(trays.icons.size(), 1u);

  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"status"})"), "true");
  EXPECT_FALSE(trays.icons[0]->on_screen);
  // rids keep counting, so the new icon is 2 although the first icon's resource is gone.
  EXPECT_EQ(run("tray.new", R"({"id":"status"})", "frame"), R"({"id":"status","rid":2})")
      << "a removed icon's id is free again";
}

TEST_F(TrayOperationsTest, APageFindsAndRemovesOnlyItsOwnIcons) {
  backend.document_started("frame", false);
  int mine = make(R"({"id":"mine"})");
  make(R"({"id":"theirs"})", "frame");

  // get_by_id answers a rid only for the calling document's own icon; another document's icon
  // gives null, like an unknown id.
  EXPECT_EQ(run("tray.get_by_id", R"({"id":"mine"})"), std::to_string(mine));
  EXPECT_EQ(run("tray.get_by_id", R"({"id":"theirs"})"), "null");
  EXPECT_EQ(run("tray.get_by_id", R"({"id":"nobody"})"), "null");
  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"theirs"})"), "false");
  EXPECT_TRUE(trays.icons[1]->on_screen);
  // The frame's rid 2 is unknown to the page, so the page cannot change the frame's icon either.
  EXPECT_EQ(run("tray.set_title", R"({"rid":2,"title":"x"})"),
            "refused: Unknown resource 2: this page holds no resource with that id");

  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"mine"})"), "true");
  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"mine"})"), "false");
  EXPECT_EQ(run("tray.get_by_id", R"({"id":"mine"})"), "null");
  // Removing by id also closed the icon's resource, so closing it again is refused.
  EXPECT_EQ(run("resources.close", with_rid(mine, "")),
            "refused: Unknown resource 1: this page holds no resource with that id")
      << "removing closed the resource";
}

TEST_F(TrayOperationsTest, SettersChangeOneThingEach) {
  // Every case acts in turn on this same icon, and each predicate checks only the field its call
  // changed.
  int rid = make(R"({"title":"Before","tooltip":"Before"})");
  using Look = shell::TrayLook;
  struct Case {
    std::string name, args;
    std::function<bool(const Look&)> shows;
  };
  // set_show_menu_on_left_click and set_menu_on_left_click both drive menu_on_left_click, first to
  // false, then back to true.
  std::vector<Case> cases{
      {"tray.set_title", R"("title":"On air")", [](const Look& l) { return l.title == "On air"; }},
      {"tray.set_title", R"("title":null)", [](const Look& l) { return !l.title; }},
      {"tray.set_tooltip", R"("tooltip":"Live")",
       [](const Look& l) { return l.tooltip == "Live"; }},
      {"tray.set_tooltip", R"("tooltip":null)", [](const Look& l) { return !l.tooltip; }},
      {"tray.set_visible", R"("value":false)", [](const Look& l) { return !l.visible; }},
      {"tray.set_icon_as_template", R"("value":true)",
       [](const Look& l) { return l.icon_is_template; }},
      {"tray.set_show_menu_on_left_click", R"("value":false)",
       [](const Look& l) { return !l.menu_on_left_click; }},
      {"tray.set_menu_on_left_click", R"("value":true)",
       [](const Look& l) { return l.menu_on_left_click; }},
      {"tray.set_temp_dir_path", R"("path":"/run/user/501/desk")",
       [](const Look& l) { return l.icon_folder == "/run/user/501/desk"; }},
      {"tray.set_temp_dir_path", R"("path":null)", [](const Look& l) { return !l.icon_folder; }},
      {"tray.set_icon", R"("icon":null)", [](const Look& l) { return !l.icon; }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.name, with_rid(rid, c.args)), "null") << c.name << " " << c.args;
    EXPECT_TRUE(c.shows(trays.icons[0]->look)) << c.name << " " << c.args;
  }
}

TEST_F(TrayOperationsTest, TitlesAndTooltipsAreCutOnACharacterBoundary) {
  std::string huge;
  // 300000 copies of a two-byte character make 600000 bytes, far past both limits.
  for (int i = 0; i < 300000; ++i) huge += "é";  // two bytes each
  nlohmann::json asked{{"title", huge}, {"tooltip", huge}};
  int rid = make(asked.dump());
  // A cut text must fit the limit, end with the three-byte "…", and hold only whole copies of the
  // character before it: an even number of bytes plus 3 gives an odd size, so a character split in
  // half fails.
  auto fits = [](const std::optional<std::string>& text, std::size_t max) {
    return text && text->size() <= max && text->ends_with("…") &&
           text->substr(0, text->size() - 3).find_first_not_of("\xc3\xa9") == std::string::npos &&
           text->size() % 2 == 1;
  };
  EXPECT_TRUE(fits(trays.icons[0]->look.title, shell::kMaxLabelText));
  EXPECT_TRUE(fits(trays.icons[0]->look.tooltip, shell::kMaxTooltipText));
  nlohmann::json changed{{"rid", rid}, {"title", huge}};
  // The setter cuts the same way as tray.new.
  EXPECT_EQ(run("tray.set_title", changed.dump()), "null");
  EXPECT_TRUE(fits(trays.icons[0]->look.title, shell::kMaxLabelText));
}

TEST_F(TrayOperationsTest, IconsAreThePagesOwnImages) {
  auto picture = std::make_shared<image::Image>(image::Image{1, 1, {1, 2, 3, 4}});
  auto& resources = backend.session().resources();
  backend.document_started("frame", false);
  // Images go straight into the session's resources under each document, giving the page and the
  // frame one image id each.
  int mine = int(resources.add("page", shell::ResourceKind::image, picture));
  int theirs = int(resources.add("frame", shell::ResourceKind::image, picture));

  // The icon holds the very image object of the resource, so the pointers compare equal.
  int rid = make(R"({"icon":)" + std::to_string(mine) + "}");
  EXPECT_EQ(trays.icons[0]->look.icon, picture);
  EXPECT_EQ(run("tray.set_icon", with_rid(rid, R"("icon":null)")), "null");
  EXPECT_EQ(trays.icons[0]->look.icon, nullptr);
  EXPECT_EQ(run("tray.set_icon", with_rid(rid, R"("icon":)" + std::to_string(mine))), "null");
  EXPECT_EQ(trays.icons[0]->look.icon, picture);
  // The frame's image id is unknown to the page.
  EXPECT_EQ(run("tray.set_icon", with_rid(rid, R"("icon":)" + std::to_string(theirs))),
            "refused: Unknown resource " + std::to_string(theirs) +
                ": this page holds no resource with that id");
  EXPECT_EQ(run("resources.close", with_rid(mine, "")), "null");
  // Closing the image resource does not take the picture off the icon.
  EXPECT_EQ(trays.icons[0]->look.icon, picture) << "the icon keeps the picture it shows";
}

TEST_F(TrayOperationsTest, RefusedChangesLeaveTheIconAsItWas) {
  int rid = make(R"({"title":"Before"})");
  int other = make();
  struct Case {
    std::string name, args, refusal;
  };
  for (const Case& c : {
           Case{"tray.set_temp_dir_path", R"("path":"icons")",
                "The tray icon's temporary folder must be an absolute path, not \"icons\""},
           Case{"tray.set_visible", R"("value":"yes")",
                "Invalid argument `value`: expected true or false"},
           Case{"tray.set_title", R"("title":5)", "Invalid argument `title`: expected a string"},
           Case{"tray.set_icon", R"("icon":)" + std::to_string(other),
                "Resource " + std::to_string(other) + " is not an image"},
       }) {
    // Each case gives one bad value: a relative folder, a non-boolean, a non-string title, and a
    // resource that is a tray icon rather than an image.
    EXPECT_EQ(run(c.name, with_rid(rid, c.args)), "refused: " + c.refusal) << c.name;
  }
  // Without a rid the call is refused before any icon is looked up.
  EXPECT_EQ(run("tray.set_title", R"({"title":"x"})"), "refused: Missing argument `rid`");

  // Makes the fake backend fail with this message; the title change below is refused and the icon
  // keeps "Before".
  trays.refuse = "Could not write the tray icon file";
  EXPECT_EQ(run("tray.set_title", with_rid(rid, R"("title":"After")")),
            "refused: Could not write the tray icon file");
  EXPECT_EQ(trays.icons[0]->look.title, "Before");
  EXPECT_EQ(run("tray.set_visible", with_rid(rid, R"("value":false)")), "null");
  // set_visible then succeeds and applies only the visible flag; the refused title is not carried
  // into it.
  EXPECT_EQ(trays.icons[0]->look.title, "Before") << "the refused change is not shown later";
  EXPECT_FALSE(trays.icons[0]->look.visible);
}

TEST_F(TrayOperationsTest, AnIconTheBackendCannotMakeLeavesNothingBehind) {
  trays.refuse = "Could not write the tray icon file";
  EXPECT_EQ(run("tray.new", R"({"id":"status"})"), "refused: Could not write the tray icon file");
  // The failed creation leaves no resource and no live tray, yet the next icon gets rid 2, so the
  // failed attempt's rid is not handed out again.
  EXPECT_EQ(backend.session().resources().count("page"), 0u);
  EXPECT_EQ(backend.trays().live(), 0u);
  EXPECT_EQ(run("tray.new", R"({"id":"status"})"), R"({"id":"status","rid":2})");
}

TEST_F(TrayOperationsTest, IconsLeaveTheScreenWithTheirResourceAndTheirDocument) {
  backend.document_started("frame", false);
  int closed = make();
  make(R"({"id":"kept"})");
  make(R"({"id":"framed"})", "frame");
  // Closing the resource takes that icon off the screen and out of the live count, leaving kept
  // and framed.
  EXPECT_EQ(run("resources.close", with_rid(closed, "")), "null");
  EXPECT_FALSE(trays.icons[0]->on_screen);
  EXPECT_TRUE(trays.icons[1]->on_screen);
  EXPECT_EQ(backend.trays().live(), 2u);

  // The new top document ends both page and frame, so both their icons leave the screen.
  backend.document_started("next-page", true);  // the window navigated
  EXPECT_FALSE(trays.icons[1]->on_screen);
  EXPECT_FALSE(trays.icons[2]->on_screen);
  EXPECT_EQ(backend.trays().live(), 0u);
  // The id "kept" is free again and rids keep counting, so the new icon is rid 4.
  EXPECT_EQ(run("tray.new", R"({"id":"kept"})", "next-page"), R"({"id":"kept","rid":4})");

  // Destroying the main window takes the new page's icon off the screen too.
  backend.main_window_destroyed([] {});
  EXPECT_FALSE(trays.icons[3]->on_screen);
}

TEST_F(TrayOperationsTest, AWindowShowsAtMostSixteenIcons) {
  backend.document_started("frame", false);
  // The kPerWindow icons alternate between page and frame, so the limit counts both documents
  // together.
  for (std::size_t i = 0; i < shell::PageTrays::kPerWindow; ++i) make({}, i % 2 ? "frame" : "page");
  EXPECT_EQ(run("tray.new", R"({"id":"one-more"})", "frame"),
            "refused: Too many tray icons: a window may show 16; remove one first");
  // Removing one frees a place; the new icon is rid 17 because rids are not reused.
  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"tray-1"})"), "true");
  EXPECT_EQ(run("tray.new", R"({"id":"one-more"})", "frame"), R"({"id":"one-more","rid":17})");
}

TEST_F(TrayOperationsTest, ClicksReachThePageAsTrayEvents) {
  // The page listens for "tray" events with handler 9 before any icon exists.
  run("event.listen", R"({"event":"tray","handler":9})");
  int rid = make(R"({"id":"status"})");
  // The log is cleared so only the deliveries caused by the clicks are checked.
  backend.log.clear();
  trays.icons[0]->click(shell::TrayButton::right);
  trays.icons[0]->click(shell::TrayButton::left);
  auto click = [&](std::string_view button) {
    // Each click becomes an event to handler 9 whose payload carries the icon's id, rid and
    // button, in click order.
    return R"(event page {"handlers":[9],"event":"tray","payload":{"id":"status","rid":)" +
           std::to_string(rid) + R"(,"button":")" + std::string(button) + R"("}})";
  };
  EXPECT_THAT(backend.log, ElementsAre(click("right"), click("left")));
}

TEST_F(TrayOperationsTest, WithoutAPlaceForIconsThePageStillKeepsItsTrays) {
  // The fake offers no tray area, so no native icon is made.
  trays.no_tray_place = true;
  int rid = make(R"({"id":"status","title":"On air"})");
  EXPECT_EQ(run("tray.set_title", with_rid(rid, R"("title":"Off air")")), "null");
  EXPECT_EQ(run("tray.get_by_id", R"({"id":"status"})"), std::to_string(rid));
  EXPECT_EQ(run("tray.remove_by_id", R"({"id":"status"})"), "true");
  // Every operation still answered normally, while icons stayed empty.
  EXPECT_TRUE(trays.icons.empty());
}

TEST(TrayIconParent, TheRuntimeFolderElseTheTemporaryFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string parent;
  };
  for (const Case& c : {
           // An absolute XDG_RUNTIME_DIR wins; a relative or empty one falls back to TMPDIR when
           // that is absolute, and otherwise to /tmp, as when nothing is set.
           Case{{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/var/tmp"}}, "/run/user/1000"},
           Case{{{"XDG_RUNTIME_DIR", "run/user"}, {"TMPDIR", "/var/tmp"}}, "/var/tmp"},
           Case{{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", "tmp"}}, "/tmp"},
           Case{{}, "/tmp"},
       }) {
    // Answers like getenv from the case's map: a name missing from the map gives nullptr.
    auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(shell::tray_icon_parent(env), c.parent);
  }
}

class TrayIconFilesTest : public ::testing::Test {
 protected:
  fs::path parent;
  void SetUp() override {
    // mkdtemp fills in the XXXXXX with a unique suffix and creates the folder, so each test gets
    // its own empty parent, which TearDown removes with all it holds.
    std::string made = (fs::temp_directory_path() / "qev-tray-test.XXXXXX").string();
    ASSERT_NE(::mkdtemp(made.data()), nullptr);
    parent = made;
  }
  void TearDown() override { fs::remove_all(parent); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(TrayIconFilesTest, OurFolderIsPrivateMadeOnceAndRemovedWithItsFiles) {
  std::string folder;
  {
    shell::TrayIconFolder own(parent.string());
    // Constructing the folder object creates nothing; the folder appears on the first path() call.
    EXPECT_TRUE(fs::is_empty(parent)) << "nothing is made before it is needed";
    auto made = own.path();
    ASSERT_TRUE(made.ok());
    folder = made.value();
    EXPECT_EQ(fs::path(folder).parent_path(), parent);
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // lstat confirms a real directory rather than a link, and only its owner may read, write or
    // enter it.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second path() returns the same folder instead of making another.
    EXPECT_EQ(own.path().value(), folder);

    const std::uint8_t png[] = {0x89, 'P', 'N', 'G'};
    auto file = shell::write_icon_file(folder, "icon-1.png", png);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(read(fs::path(folder) / "icon-1.png"), "\x89PNG");
    ASSERT_EQ(::lstat((folder + "/icon-1.png").c_str(), &info), 0);
    // The icon file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Dropping the returned handle deletes the file.
    file.value().reset();
    EXPECT_FALSE(fs::exists(fs::path(folder) / "icon-1.png"));
  }
  // Leaving the scope destroys the folder object, which removes the folder.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(TrayIconFilesTest, AnIconFileIsNeverWrittenOverOrThroughALink) {
  // Sets up three names that already exist: a link to a real file, a plain file, and a link to
  // nothing.
  std::ofstream(parent / "target") << "keep";
  fs::create_symlink(parent / "target", parent / "linked.png");
  std::ofstream(parent / "planted.png") << "planted";
  fs::create_symlink(parent / "missing", parent / "dangling.png");
  const std::uint8_t png[] = {'n', 'e', 'w'};
  for (auto name : {"linked.png", "planted.png", "dangling.png"}) {
    auto file = shell::write_icon_file(parent.string(), name, png);
    ASSERT_FALSE(file.ok()) << name;
    // Each write fails with EEXIST, so an existing name is refused even when it is a dangling
    // link.
    EXPECT_EQ(file.error().code, EEXIST) << name;
  }
  EXPECT_EQ(read(parent / "target"), "keep");
  EXPECT_EQ(read(parent / "planted.png"), "planted");
  // Nothing was created through the dangling link.
  EXPECT_FALSE(fs::exists(parent / "missing"));

  auto nowhere = shell::write_icon_file((parent / "absent").string(), "icon.png", png);
  ASSERT_FALSE(nowhere.ok());
  // A missing folder gives ENOENT rather than being created.
  EXPECT_EQ(nowhere.error().code, ENOENT);
}

}  // namespace
}  // namespace qev
