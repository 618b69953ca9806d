/*
 * Exercises the page-facing menu operations through shell::run_operation on a FakeBackend. Each
 * menu, item and image is a numbered resource owned by the document that made it. Menus nest
 * items, and an item belongs to one menu at a time. A page menu installed as the menu bar replaces
 * the application's until the menu's resource is closed or its document is replaced. Native bars,
 * popups and delivered events are observed through the backend's bars and log. Calls carry the
 * fixture's gesture flag, which popups require.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "shell/operations/operation.hpp"
#include "shell/operations/operations.hpp"
#include "shell/page/page_listeners.hpp"
#include "support/fake_backend.hpp"
#include "support/shell_test_config.hpp"

namespace qev {
namespace {

using nlohmann::json;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A synchronous responder that keeps whichever of result or refusal arrived. Both stay empty if
// the operation has not answered yet.
struct Answer : shell::Responder {
  std::optional<std::string> result, refusal;
  void resolve(std::string json) override { result = std::move(json); }
  void reject(std::string message) override { refusal = std::move(message); }
};

class PageMenusTest : public ::testing::Test {
 protected:
  shell::Config config = testing::shell_test_config();
  testing::FakeBackend backend{config, shell::Handlers{}};
  // Copied onto every call, because menu.popup is refused unless the call happens during a
  // gesture.
  bool gesture = false;  // calls made while the page handles the user's click

  void SetUp() override {
    backend.main_window_created();
    backend.document_started("page", true);
  }

  // The answer as JSON; fails the test on a refusal.
  json call(std::string_view name, const json& args = json::object(),
            const std::string& document = "page") {
    // Returns the parsed result. It returns the string "unanswered" when nothing arrived during
    // the call, such as for work finished off the main thread.
    auto answer = std::make_shared<Answer>();
    model::PageCall call{"http://127.0.0.1:7480", std::string(name), args.dump(), document, true};
    call.gesture = gesture;
    shell::run_operation(backend, call, answer);
    EXPECT_FALSE(answer->refusal) << name << " " << args << ": " << answer->refusal.value_or("");
    return answer->result ? json::parse(*answer->result) : json("unanswered");
  }

  std::string refusal(std::string_view name, const json& args,
                      const std::string& document = "page") {
    auto answer = std::make_shared<Answer>();
    model::PageCall call{"http://127.0.0.1:7480", std::string(name), args.dump(), document, true};
    call.gesture = gesture;
    shell::run_operation(backend, call, answer);
    // Google Test streams the message only when the expectation fails, so the result is
    // dereferenced only when it is present.
    EXPECT_FALSE(answer->result) << name << " " << args << " answered " << *answer->result;
    return answer->refusal.value_or("");
  }

  // Omits "id" for an empty id, so the item falls back to being identified by its resource id.
  json item(std::string text, std::string id = "") {
    json args{{"kind", "item"}, {"text", text}};
    if (!id.empty()) args["id"] = id;
    return call("menu.new", args);
  }
  json submenu(std::string text, json items = json::array()) {
    return call("menu.new", {{"kind", "submenu"}, {"text", text}, {"items", items}});
  }
  json menu(json items = json::array()) {
    return call("menu.new", {{"kind", "menu"}, {"items", items}});
  }

  // Texts of a menu's direct items only, in order, as answered by menu.items.
  std::vector<std::string> texts(const json& menu_rid) {
    std::vector<std::string> out;
    for (const json& one : call("menu.items", {{"rid", menu_rid}})) out.push_back(one["text"]);
    return out;
  }

  // Only the log lines that show a native menu bar, oldest first.
  std::vector<std::string> bars_shown() {
    std::vector<std::string> out;
    for (const auto& line : backend.log)
      if (line.starts_with("menu bar")) out.push_back(line);
    return out;
  }
};

TEST_F(PageMenusTest, BuildsAndReadsItemsOfEveryKind) {
  json open = item("Open", "open");
  json bold = call("menu.new", {{"kind", "check"},
                                {"id", "bold"},
                                {"text", "Bold"},
                                {"checked", true},
                                {"accelerator", "CmdOrCtrl+B"}});
  json line = call("menu.new", {{"kind", "separator"}});
  json copy = call("menu.new", {{"kind", "predefined"}, {"item", "copy"}});
  json off = call("menu.new", {{"kind", "item"}, {"text", "Later"}, {"enabled", false}});
  json format = submenu("Format", {bold});
  json file = menu({open, line, copy, format, off});

  json items = call("menu.items", {{"rid", file}});
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(
      items[0],
      (json{{"rid", open}, {"kind", "item"}, {"id", "open"}, {"text", "Open"}, {"enabled", true}}));
  EXPECT_EQ(items[1]["kind"], "separator");
  EXPECT_EQ(items[2]["kind"], "predefined");
  EXPECT_EQ(items[2]["text"], "Copy") << "the platform's own label";
  EXPECT_EQ(items[3]["kind"], "submenu");
  EXPECT_FALSE(items[4]["enabled"]);
  // An item made without an id reports its rid's JSON text as its id. For example, rid 5 gives id
  // "5".
  EXPECT_EQ(items[4]["id"], off.dump()) << "an item without an id goes by its resource id";

  // Found at any depth, null when absent.
  EXPECT_EQ(call("menu.get", {{"rid", file}, {"id", "bold"}}), (json{{"rid", bold},
                                                                     {"kind", "check"},
                                                                     {"id", "bold"},
                                                                     {"text", "Bold"},
                                                                     {"enabled", true},
                                                                     {"checked", true}}));
  // menu.get searches nested submenus and answers null when no item has the id.
  EXPECT_EQ(call("menu.get", {{"rid", file}, {"id", "missing"}}), json());

  call("menu.set_text", {{"rid", open}, {"value", "Open…"}});
  call("menu.set_enabled", {{"rid", open}, {"value", false}});
  call("menu.set_checked", {{"rid", bold}, {"value", false}});
  call("menu.set_accelerator", {{"rid", open}, {"accelerator", "CmdOrCtrl+Shift+K"}});
  // A null accelerator clears it rather than being refused.
  call("menu.set_accelerator", {{"rid", bold}, {"accelerator", nullptr}});
  EXPECT_EQ(call("menu.text", {{"rid", open}}), "Open…");
  EXPECT_EQ(call("menu.is_enabled", {{"rid", open}}), false);
  EXPECT_EQ(call("menu.is_checked", {{"rid", bold}}), false);
  EXPECT_EQ(call("menu.text", {{"rid", format}}), "Format");
}

TEST_F(PageMenusTest, MovesItemsBetweenAndWithinMenus) {
  json a = item("A"), b = item("B"), c = item("C"), d = item("D");
  json first = menu({a, b, c});
  json second = menu();

  // Appending B to the second menu takes it out of the first.
  call("menu.append", {{"rid", second}, {"items", {b}}});
  EXPECT_THAT(texts(first), ElementsAre("A", "C")) << "an item lives in one menu at a time";
  EXPECT_THAT(texts(second), ElementsAre("B"));

  call("menu.prepend", {{"rid", first}, {"items", {d}}});
  EXPECT_THAT(texts(first), ElementsAre("D", "A", "C"));
  // Position 3 counts past the end of D, A, C, so D, already in this menu, moves to the end rather
  // than being duplicated.
  call("menu.insert", {{"rid", first}, {"items", {d}}, {"position", 3}});
  EXPECT_THAT(texts(first), ElementsAre("A", "C", "D")) << "moved to the end of its own menu";
  // B comes from the second menu and D moves within the first. Both land from position 1 in the
  // order given, leaving A, B, D, C.
  call("menu.insert", {{"rid", first}, {"items", {b, d}}, {"position", 1}});
  EXPECT_THAT(texts(first), ElementsAre("A", "B", "D", "C"));
  EXPECT_TRUE(texts(second).empty());

  call("menu.remove", {{"rid", first}, {"item", a}});
  // remove_at answers the rid of the item it removed.
  EXPECT_EQ(call("menu.remove_at", {{"rid", first}, {"position", 2}}), c);
  EXPECT_THAT(texts(first), ElementsAre("B", "D"));

  // A removed item whose resource the page closed answers null.
  call("resources.close", {{"rid", d}});
  // D is still removed from the menu, but with its resource closed the answer is null instead of a
  // rid.
  EXPECT_EQ(call("menu.remove_at", {{"rid", first}, {"position", 1}}), json());
  EXPECT_THAT(texts(first), ElementsAre("B"));
}

TEST_F(PageMenusTest, RefusesBadInputWithClearErrors) {
  json a = item("A");
  json inner = submenu("Inner");
  json outer = submenu("Outer", {inner});
  json root = menu({outer});
  // A second document, "frame". Its item belongs to that document, so "page" cannot use it.
  backend.document_started("frame", false);
  json other = call("menu.new", {{"kind", "item"}, {"text", "Theirs"}}, "frame");

  struct Case {
    std::string name;
    json args;
    std::string says;
  };
  // Each refusal is matched by a substring of its message. The cases cover cycles, the wrong
  // resource kind, another document's resource, non-numeric ids, out-of-range positions, unknown
  // kinds, predefined items and keys, malformed accelerators, and operations on the wrong kind of
  // item.
  const Case cases[] = {
      {"menu.append", {{"rid", inner}, {"items", {outer}}}, "it would hold itself"},
      {"menu.append", {{"rid", inner}, {"items", {inner}}}, "it would hold itself"},
      {"menu.append", {{"rid", root}, {"items", {root}}}, "is a menu, not a menu item"},
      {"menu.append", {{"rid", a}, {"items", {inner}}}, "is not a menu or a submenu"},
      {"menu.append", {{"rid", root}, {"items", {other}}}, "this page holds no resource"},
      {"menu.append", {{"rid", root}, {"items", {"one"}}}, "must hold menu item ids"},
      {"menu.insert",
       {{"rid", root}, {"items", {a}}, {"position", 2}},
       "Position 2 is out of range"},
      {"menu.remove_at", {{"rid", root}, {"position", 1}}, "Position 1 is out of range"},
      {"menu.remove", {{"rid", root}, {"item", a}}, "is not in menu"},
      {"menu.new", {{"kind", "predefined"}, {"item", "services"}}, "Unknown predefined item"},
      {"menu.new", {{"kind", "window"}}, "Unknown menu kind"},
      {"menu.new", {{"kind", "item"}, {"accelerator", "Hyper+K"}}, "Invalid accelerator"},
      {"menu.new",
       {{"kind", "item"}, {"accelerator", "CmdOrCtrl+Foo"}},
       "Invalid accelerator \"CmdOrCtrl+Foo\": unknown key \"Foo\""},
      {"menu.set_accelerator", {{"rid", a}, {"accelerator", "F25"}}, "unknown key \"F25\""},
      {"menu.set_accelerator",
       {{"rid", a}, {"accelerator", "Ctrl+Super+K"}},
       "Invalid accelerator"},
      {"menu.set_accelerator", {{"rid", outer}, {"accelerator", "Ctrl+K"}}, "Only items"},
      {"menu.is_checked", {{"rid", a}}, "is not a check item"},
      {"menu.text", {{"rid", root}}, "is a menu, not a menu item"},
      {"menu.set_as_app_menu", {{"rid", outer}}, "is not a menu"},
      {"menu.set_as_help_menu", {{"rid", a}}, "is not a submenu"},
  };
  for (const Case& c : cases)
    EXPECT_THAT(refusal(c.name, c.args), HasSubstr(c.says)) << c.name << " " << c.args;

  // A menu bar may hold only submenus, so a menu holding an item directly is refused.
  json loose = menu({a});
  EXPECT_THAT(refusal("menu.set_as_app_menu", {{"rid", loose}}),
              HasSubstr("A menu bar holds submenus only"));
  // The refused appends into inner left it empty.
  EXPECT_THAT(texts(inner), ElementsAre()) << "nothing moved on a refusal";
}

TEST_F(PageMenusTest, BoundsNestingItemCountAndFloods) {
  // Sixteen levels of items fit; a seventeenth does not.
  json deepest = item("Leaf");
  // The leaf plus 15 wrapping submenus makes 16 levels. Putting the chain in one more submenu,
  // appended or created, would make 17.
  json chain = deepest;
  for (int level = 0; level < 15; ++level) chain = submenu("Level", {chain});
  json root = menu({chain});
  json one_more = submenu("Top", {});
  EXPECT_THAT(refusal("menu.append", {{"rid", one_more}, {"items", {chain}}}),
              HasSubstr("nest too deep"));
  EXPECT_THAT(refusal("menu.new", {{"kind", "submenu"}, {"items", {chain}}}),
              HasSubstr("nest too deep"));
  EXPECT_THAT(texts(root), ElementsAre("Level")) << "the refused submenu took nothing along";

  json wide = menu();
  json batch = json::array();
  // 1000 separators fill wide to its limit in one append.
  for (int i = 0; i < 1000; ++i) batch.push_back(call("menu.new", {{"kind", "separator"}}));
  call("menu.append", {{"rid", wide}, {"items", batch}});
  json extra = item("1001st");
  EXPECT_THAT(refusal("menu.append", {{"rid", wide}, {"items", {extra}}}),
              HasSubstr("at most 1000"));
  // Moving one of its own items within the full menu is not a new item.
  call("menu.prepend", {{"rid", wide}, {"items", {batch[999]}}});

  // Creates items until refused, with 10000 as a cap against looping forever. The page then holds
  // exactly kPerDocument resources.
  std::string refused;
  for (int i = 0; i < 10000 && refused.empty(); ++i) {
    auto answer = std::make_shared<Answer>();
    shell::run_operation(
        backend, {"http://127.0.0.1:7480", "menu.new", R"({"kind":"item"})", "page", true}, answer);
    refused = answer->refusal.value_or("");
  }
  EXPECT_THAT(refused, HasSubstr("Too many resources"));
  EXPECT_EQ(backend.session().resources().count("page"), shell::PageResources::kPerDocument);
}

TEST_F(PageMenusTest, PageMenuBarReplacesTheApplicationsUntilItsPageOrResourceGoes) {
  menu::MenuBar app = menu::application_menu();
  ASSERT_TRUE(backend.install_menu(app));
  json open = item("Open", "open");
  json file = submenu("File", {open});
  json bar = menu({file});

  // Installing answers null here because no page menu was installed before. Later installs answer
  // the previously installed menu's rid.
  EXPECT_EQ(call("menu.set_as_app_menu", {{"rid", bar}}), json());
  EXPECT_EQ(backend.bars.back().size(), 1u);
  // The native item's handle is the page's rid, so a click can be mapped back to the page's item.
  EXPECT_EQ(backend.bars.back()[0].items[0].handle, open.get<std::uint32_t>());
  // The application's menu changing meanwhile is kept for later, not shown.
  backend.install_menu(app);
  // The reinstalled application menu is kept for later; the page's bar stays shown.
  EXPECT_EQ(backend.bars.back()[0].label, "File");

  // A change to an item of the installed menu rebuilds the native one.
  call("menu.set_text", {{"rid", open}, {"value", "Open…"}});
  // Renaming an item of the installed menu rebuilds the native bar with the new label.
  EXPECT_EQ(backend.bars.back()[0].items[0].label, "Open…");
  json edit = submenu("Edit");
  call("menu.append", {{"rid", bar}, {"items", {edit}}});
  EXPECT_THAT(bars_shown().back(), "menu bar File Edit");
  EXPECT_THAT(refusal("menu.append", {{"rid", bar}, {"items", {item("Loose")}}}),
              HasSubstr("holds submenus only"));

  json second = menu({submenu("View")});
  // Installing another menu answers the rid of the one it displaced.
  EXPECT_EQ(call("menu.set_as_window_menu", {{"rid", second}}), bar);
  EXPECT_EQ(bars_shown().back(), "menu bar View");
  std::size_t shown = backend.bars.size();
  call("menu.set_text", {{"rid", open}, {"value", "Not shown"}});
  // The displaced menu's changes cause no native rebuild.
  EXPECT_EQ(backend.bars.size(), shown) << "a menu no longer installed changes nothing native";

  // Closing the installed menu's resource brings the application's back.
  call("resources.close", {{"rid", second}});
  // Once the installed menu is gone, the application's bar, as last installed, is shown again and
  // nothing counts as installed.
  EXPECT_EQ(bars_shown().back(), "menu bar KELVO Desk Edit Go Window");
  EXPECT_EQ(backend.menus().installed(), std::nullopt);

  // So does the page that installed one going away.
  call("menu.set_as_app_menu", {{"rid", bar}});
  EXPECT_EQ(bars_shown().back(), "menu bar File Edit");
  // Starting a new document drops the old page's installed bar and restores the application's.
  backend.document_started("next page", true);
  EXPECT_EQ(bars_shown().back(), "menu bar KELVO Desk Edit Go Window");
  EXPECT_EQ(backend.menus().installed(), std::nullopt);
}

TEST_F(PageMenusTest, WindowsAndHelpMenusAreRecordedUntilTheirPageGoes) {
  json window = submenu("Window");
  json help = submenu("Help");
  json bar = menu({window, help});
  call("menu.set_as_app_menu", {{"rid", bar}});
  // Both answer null and are remembered by rid for the special windows and help roles until the
  // document changes.
  EXPECT_EQ(call("menu.set_as_windows_menu", {{"rid", window}}), json());
  EXPECT_EQ(call("menu.set_as_help_menu", {{"rid", help}}), json());
  EXPECT_EQ(backend.menus().special(shell::SpecialMenu::windows), window.get<std::uint32_t>());
  EXPECT_EQ(backend.menus().special(shell::SpecialMenu::help), help.get<std::uint32_t>());
  EXPECT_THAT(backend.log, Contains("windows Window"));
  EXPECT_THAT(backend.log, Contains("help Help"));

  backend.document_started("next page", true);
  EXPECT_EQ(backend.menus().special(shell::SpecialMenu::windows), std::nullopt);
  EXPECT_EQ(backend.menus().special(shell::SpecialMenu::help), std::nullopt);
}

TEST_F(PageMenusTest, ClicksReachThePageAndToggleCheckItems) {
  // The page listens for "menu" events with handler 7.
  call("event.listen", {{"event", "menu"}, {"handler", 7}});
  json open = item("Open", "open");
  json wrap = call("menu.new", {{"kind", "check"}, {"id", "wrap"}, {"text", "Wrap"}});
  backend.menus().chosen(open.get<std::uint32_t>());
  backend.menus().chosen(wrap.get<std::uint32_t>());
  auto delivery = [](const json& payload) {
    return R"(event page {"handlers":[7],"event":"menu","payload":)" + payload.dump() + "}";
  };
  // A click delivers to document "page" an event naming handler 7, with the item's id and rid.
  EXPECT_THAT(backend.log, Contains(delivery({{"id", "open"}, {"rid", open}})));
  EXPECT_THAT(backend.log, Contains(delivery({{"id", "wrap"}, {"rid", wrap}})));
  // Each click on a check item toggles it: the first click sets it to true and the second back to
  // false.
  EXPECT_EQ(call("menu.is_checked", {{"rid", wrap}}), true);
  backend.menus().chosen(wrap.get<std::uint32_t>());
  EXPECT_EQ(call("menu.is_checked", {{"rid", wrap}}), false);

  // An item gone with its page is not found, and nothing is delivered.
  std::size_t before = backend.log.size();
  backend.document_started("next page", true);
  backend.menus().chosen(open.get<std::uint32_t>());
  // After the document changes, clicking the old item's handle produces no bridge log line.
  for (std::size_t i = before; i < backend.log.size(); ++i)
    EXPECT_THAT(backend.log[i], ::testing::Not(StartsWith("bridge")));
}

TEST_F(PageMenusTest, DefaultMenuIsTheApplicationsOwnAsPageItems) {
  json bar = call("menu.default");
  // menu.default rebuilds the application's own bar as page resources the page can read and
  // change.
  EXPECT_THAT(texts(bar), ElementsAre("KELVO Desk", "Edit", "Go", "Window"));
  json go = call("menu.items", {{"rid", bar}})[2]["rid"];
  json studio = call("menu.items", {{"rid", go}})[0];
  EXPECT_EQ(studio["id"], "nav-studio");
  EXPECT_EQ(studio["kind"], "item");
  EXPECT_EQ(call("menu.get", {{"rid", bar}, {"id", "nav-alerts"}})["text"], "Alerts");
  call("menu.set_as_app_menu", {{"rid", bar}});
  // Installed from the page, a default item's native handle is its page rid, so its click goes to
  // the page.
  EXPECT_EQ(backend.bars.back()[2].items[0].handle, studio["rid"].get<std::uint32_t>())
      << "its clicks go to the page, not to the application's navigation";
}

TEST_F(PageMenusTest, IconsComeFromThePagesImages) {
  // A 2 × 2 image whose 16 RGBA bytes are all zero, added directly as a page image resource.
  auto picture = std::make_shared<image::Image>(image::Image{2, 2, std::vector<std::uint8_t>(16)});
  json icon = backend.session().resources().add("page", shell::ResourceKind::image, picture);
  json open = item("Open");
  json file = submenu("File", {open});
  call("menu.set_as_app_menu", {{"rid", menu({file})}});

  call("menu.set_icon", {{"rid", open}, {"icon", icon}});
  // The installed bar shows the same image object. A null icon removes it.
  EXPECT_EQ(backend.bars.back()[0].items[0].icon, picture) << "the installed menu shows it";
  call("menu.set_icon", {{"rid", open}, {"icon", nullptr}});
  EXPECT_EQ(backend.bars.back()[0].items[0].icon, nullptr);

  json copy = call("menu.new", {{"kind", "predefined"}, {"item", "copy"}});
  // The icon must be an image resource. Predefined items and separators take no icon.
  EXPECT_THAT(refusal("menu.set_icon", {{"rid", open}, {"icon", file}}),
              HasSubstr("is not an image"));
  EXPECT_THAT(refusal("menu.set_icon", {{"rid", copy}, {"icon", icon}}), HasSubstr("predefined"));
  EXPECT_THAT(refusal("menu.set_icon",
                      {{"rid", call("menu.new", {{"kind", "separator"}})}, {"icon", icon}}),
              HasSubstr("A separator has no"));
}

TEST_F(PageMenusTest, PopupShowsTheMenuAndAnswersNull) {
  gesture = true;
  json root = menu({item("Cut"), item("Copy")});
  // With "at", the popup opens at those coordinates; without it, it opens at the pointer. Both
  // answer null.
  EXPECT_EQ(call("menu.popup", {{"rid", root}, {"at", {{"x", 40}, {"y", 12}}}}), json());
  EXPECT_EQ(call("menu.popup", {{"rid", root}}), json());
  EXPECT_THAT(backend.log, Contains("popup 2 items at 40,12"));
  EXPECT_THAT(backend.log, Contains("popup 2 items at the pointer"));
  // A non-numeric coordinate is refused with a message naming "x".
  EXPECT_THAT(refusal("menu.popup", {{"rid", root}, {"at", {{"x", "left"}}}}), HasSubstr("x"));
}

TEST_F(PageMenusTest, ALargeIconIsScaledOnceOffTheMainThread) {
  // A 4096 × 4096 icon, large enough that scaling happens on a worker and the call answers later.
  auto picture = std::make_shared<image::Image>(image::blank(4096, 4096).value());
  json icon = backend.session().resources().add("page", shell::ResourceKind::image, picture);
  json open = item("Open");
  call("menu.set_as_app_menu", {{"rid", menu({submenu("File", {open})})}});
  std::size_t shown = backend.bars.size();

  auto answer = std::make_shared<Answer>();
  json args{{"rid", open}, {"icon", icon}};
  model::PageCall set{"http://127.0.0.1:7480", "menu.set_icon", args.dump(), "page", true};
  shell::run_operation(backend, set, answer);
  EXPECT_FALSE(answer->result) << "answered once the icon is scaled";
  // Polls up to 500 times at 10 ms, draining the main queue, until the call answers or refuses.
  for (int i = 0; i < 500 && !answer->result && !answer->refusal; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    backend.drain();
  }
  ASSERT_EQ(answer->result, "null") << answer->refusal.value_or("");
  // Setting the icon costs exactly one native rebuild, with the icon already scaled to kIconSide
  // square.
  ASSERT_EQ(backend.bars.size(), shown + 1) << "one rebuild";
  const auto& drawn = backend.bars.back()[0].items[0].icon;
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->width, shell::kIconSide);
  EXPECT_EQ(drawn->height, shell::kIconSide);
  call("menu.set_text", {{"rid", open}, {"value", "Open…"}});
  // A later rebuild reuses the same scaled image object instead of scaling again.
  EXPECT_EQ(backend.bars.back()[0].items[0].icon, drawn) << "a rebuild scales nothing again";
}

TEST_F(PageMenusTest, LabelsAreCutOnACharacterBoundary) {
  std::string huge;
  // 300000 × 3 bytes is 900000 bytes.
  for (int i = 0; i < 300000; ++i) huge += "€";  // three bytes each
  json open = item(huge);
  std::string shown = call("menu.text", {{"rid", open}});
  EXPECT_LE(shown.size(), shell::kMaxLabelText);
  EXPECT_TRUE(shown.ends_with("…"));
  // "€" and "…" are both three bytes in UTF-8, so a length divisible by 3 shows no character was
  // split.
  EXPECT_EQ(shown.size() % 3, 0u) << "whole characters only";
  call("menu.set_text", {{"rid", open}, {"value", huge + huge}});
  // An even longer text is cut to the same shown label.
  EXPECT_EQ(call("menu.text", {{"rid", open}}), shown);
}

TEST_F(PageMenusTest, PopupOnlyWhileThePageHandlesAGestureAndOneAtATime) {
  json root = menu({item("Cut")});
  // Without a gesture the popup is refused, and nothing reaches the native side.
  EXPECT_THAT(refusal("menu.popup", {{"rid", root}}),
              HasSubstr("only while the page handles the user's click or key press"));
  EXPECT_THAT(backend.log, ::testing::Not(Contains(HasSubstr("popup"))));

  gesture = true;
  // Keeps each native popup open until popup_closed is called, so a second request meets an open
  // one.
  backend.hold_popups = true;
  EXPECT_EQ(call("menu.popup", {{"rid", root}}), json());
  EXPECT_EQ(refusal("menu.popup", {{"rid", root}}), "Another menu is already open.");
  backend.popup_closed();
  // After the first popup closes, a new popup is allowed again.
  EXPECT_EQ(call("menu.popup", {{"rid", root}}), json()) << "the next once the first has gone";
}

}  // namespace
}  // namespace qev
