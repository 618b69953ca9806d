#include "model/menu_model.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qev::menu;

std::string describe(const Item& item) {
  switch (item.kind) {
    case ItemKind::separator:
      return "-";
    case ItemKind::custom:
      return item.id + ":" + item.label + ":" + item.accelerator;
    case ItemKind::standard:
      return "std" + std::to_string(static_cast<int>(item.standard)) + ":" + item.label;
    case ItemKind::check:
      return "check " + item.id + ":" + item.label;
    case ItemKind::submenu:
      return ">" + item.label;
  }
  return "";
}

TEST(Menu, BarAndSubmenusInOrder) {
  MenuBar bar = application_menu();
  std::vector<std::vector<std::string>> want{
      {"std0:KELVO Desk", "-", "nav-config:Sources:CmdOrCtrl+,", "update_app:Update app…:", "-",
       "std1:", "std2:", "std3:", "-", "std4:Quit KELVO Desk"},
      {"std5:", "std6:", "-", "std7:", "std8:", "std9:", "std10:"},
      {"nav-studio:Studio:CmdOrCtrl+1", "nav-library:Graphics library:CmdOrCtrl+2",
       "nav-kit:Brand kit:CmdOrCtrl+3", "nav-watches:Watches:CmdOrCtrl+4",
       "nav-alerts:Alerts:CmdOrCtrl+5"},
      {"std11:", "std12:", "-", "std13:", "std14:"},
  };
  ASSERT_EQ(bar.size(), 4u);
  std::vector<std::string> labels;
  for (size_t i = 0; i < bar.size(); ++i) {
    labels.push_back(bar[i].label);
    std::vector<std::string> items;
    for (const auto& item : bar[i].items) items.push_back(describe(item));
    EXPECT_EQ(items, want[i]) << bar[i].label;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"KELVO Desk", "Edit", "Go", "Window"}));
}

TEST(Menu, DeskPathsByExactId) {
  std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"nav-studio", "/"},
      {"nav-library", "/library"},
      {"nav-kit", "/kit"},
      {"nav-watches", "/watches"},
      {"nav-alerts", "/alerts"},
      {"nav-config", "/config"},
      {"update_app", "/settings#update-app"},
      {"Nav-studio", {}},
      {"nav-studio ", {}},
      {"update-app", {}},
      {"", {}}};
  for (auto [id, path] : cases) EXPECT_EQ(desk_path(id), path) << id;
}

TEST(Menu, AcceleratorsParse) {
  auto one = parse_accelerator("CmdOrCtrl+1");
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->primary);
  EXPECT_EQ(one->key, character_key('1'));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+,")->key, character_key(','));
  EXPECT_EQ(parse_accelerator("CmdOrCtrl++")->key, character_key('+'));
  EXPECT_FALSE(parse_accelerator("Hyper+1"));
  EXPECT_FALSE(parse_accelerator(""));
}

}  // namespace

namespace {

using namespace qev::menu;

std::string shortcut_text(const std::optional<Accelerator>& a) {
  if (!a) return "";
  std::string out;
  if (a->primary) out += "P+";
  if (a->control) out += "C+";
  if (a->alt) out += "A+";
  if (a->shift) out += "S+";
  return out + a->key.character;
}

TEST(Menu, StandardItemsLookNativeOnEachPlatform) {
  struct Case {
    Standard which;
    Platform platform;
    const char* label;
    const char* shortcut;
    bool enabled;
  };
  const Case cases[] = {
      {Standard::hide, Platform::mac, "Hide KELVO Desk", "P+h", true},
      {Standard::hide_others, Platform::mac, "Hide Others", "P+A+h", true},
      {Standard::hide_others, Platform::other, "Hide Others", "", false},
      {Standard::show_all, Platform::mac, "Show All", "", true},
      {Standard::quit, Platform::mac, "Quit KELVO Desk", "P+q", true},
      {Standard::quit, Platform::other, "Quit", "P+q", true},
      {Standard::redo, Platform::mac, "Redo", "P+S+z", true},
      {Standard::redo, Platform::other, "Redo", "P+S+z", true},
      {Standard::select_all, Platform::other, "Select All", "P+a", true},
      {Standard::minimize, Platform::mac, "Minimize", "P+m", true},
      {Standard::maximize, Platform::mac, "Zoom", "", true},
      {Standard::maximize, Platform::other, "Maximize", "", true},
      {Standard::fullscreen, Platform::mac, "Enter Full Screen", "P+C+f", true},
      {Standard::fullscreen, Platform::other, "Toggle Full Screen", "P+C+f", true},
      {Standard::close_window, Platform::other, "Close Window", "P+w", true},
      {Standard::about, Platform::other, "About KELVO Desk", "", true},
  };
  for (const auto& c : cases) {
    Item item{ItemKind::standard, {}, {}, {}, c.which};
    ItemLook got = look(item, c.platform);
    EXPECT_EQ(got.label, c.label) << c.label;
    EXPECT_EQ(shortcut_text(got.shortcut), c.shortcut) << c.label;
    EXPECT_EQ(got.enabled, c.enabled) << c.label;
  }
}

TEST(Menu, GivenLabelsAndCustomShortcutsWinOnBothPlatforms) {
  for (Platform platform : {Platform::mac, Platform::other}) {
    MenuBar bar = application_menu();
    EXPECT_EQ(look(bar[0].items[0], platform).label, "KELVO Desk");
    EXPECT_EQ(look(bar[0].items[9], platform).label, "Quit KELVO Desk");
    ItemLook sources = look(bar[0].items[2], platform);
    EXPECT_EQ(sources.label, "Sources");
    EXPECT_EQ(shortcut_text(sources.shortcut), "P+,");
    EXPECT_EQ(shortcut_text(look(bar[0].items[3], platform).shortcut), "");
    Item bad{ItemKind::custom, "x", "X", "Hyper+1"};
    EXPECT_FALSE(look(bad, platform).shortcut);
  }
}

}  // namespace

TEST(Menu, DisabledItemsAndSubmenusLookTheirOwnWay) {
  Item off{ItemKind::custom, "x", "Later", "CmdOrCtrl+L"};
  off.enabled = false;
  Item check{ItemKind::check, "wrap", "Wrap", "Alt+W"};
  Item copy{ItemKind::standard, {}, {}, {}, Standard::copy};
  copy.enabled = false;
  Item sub{ItemKind::submenu, {}, "More"};
  sub.enabled = false;
  for (Platform platform : {Platform::mac, Platform::other}) {
    EXPECT_FALSE(look(off, platform).enabled);
    EXPECT_EQ(shortcut_text(look(off, platform).shortcut), "P+l") << "letters are keys, not Shift";
    EXPECT_EQ(shortcut_text(look(check, platform).shortcut), "A+w");
    EXPECT_TRUE(look(check, platform).enabled);
    EXPECT_FALSE(look(copy, platform).enabled) << "a page may switch a standard item off";
    EXPECT_EQ(look(sub, platform).label, "More");
    EXPECT_FALSE(look(sub, platform).enabled);
  }
}

TEST(Menu, StandardItemsGoByName) {
  for (auto which :
       {Standard::about, Standard::hide_others, Standard::select_all, Standard::close_window})
    EXPECT_EQ(standard_named(standard_name(which)), which);
  EXPECT_EQ(standard_named("copy"), Standard::copy);
  EXPECT_EQ(standard_named("Copy"), std::nullopt);
  EXPECT_EQ(standard_named("services"), std::nullopt);
}

namespace {

using namespace qev::menu;

TEST(Menu, QuitStaysWhateverBarAPageInstalls) {
  Item quit_lookalike{ItemKind::custom, "not-quit", "Quit", "CmdOrCtrl+Q"};
  quit_lookalike.handle = 7;
  Item other{ItemKind::custom, "keep", "Keep", "CmdOrCtrl+Shift+Q"};
  other.handle = 8;
  Item nested{ItemKind::submenu, {}, "More"};
  nested.items = {Item{ItemKind::check, "deep", "Deep", "Ctrl+q"}};
  nested.handle = 9;
  MenuBar page{{"File", {quit_lookalike, other, nested}, true, 5}};
  for (Platform platform : {Platform::mac, Platform::other}) {
    MenuBar shown = with_application_quit(page, platform);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].label, application_menu()[0].label) << "the application's menu first";
    const Item& quit = shown[0].items.back();
    EXPECT_TRUE(quit.kind == ItemKind::standard && quit.standard == Standard::quit);
    EXPECT_EQ(shown[1].items[0].accelerator, "") << "Quit's shortcut taken from the page";
    EXPECT_EQ(shown[1].items[1].accelerator, "CmdOrCtrl+Shift+Q");
    EXPECT_EQ(shown[1].items[2].items[0].accelerator, "");
  }
  EXPECT_EQ(with_application_quit({}, Platform::other).size(), 1u) << "an empty bar keeps Quit";
  EXPECT_EQ(with_application_quit(application_menu(), Platform::mac).size(),
            application_menu().size())
      << "the application's own bar is shown as it is";
}

TEST(Menu, APopUpLeavesQuitsShortcutToTheApplication) {
  Item quit_lookalike{ItemKind::custom, "not-quit", "Quit", "CmdOrCtrl+Q"};
  Item other{ItemKind::custom, "keep", "Keep", "Alt+Q"};
  Item nested{ItemKind::submenu, {}, "More"};
  nested.items = {Item{ItemKind::check, "deep", "Deep", "CmdOrCtrl+q"}};
  for (Platform platform : {Platform::mac, Platform::other}) {
    std::vector<Item> shown = without_quit_shortcut({quit_lookalike, other, nested}, platform);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].accelerator, "");
    EXPECT_EQ(shown[1].accelerator, "Alt+Q") << "another shortcut on the same key stays";
    EXPECT_EQ(shown[2].items[0].accelerator, "");
  }
}

}  // namespace
