/*
 * Checks the application menu's layout, the mapping from menu ids to desk paths, and accelerator
 * parsing. describe flattens each item to a string so that a whole menu compares as one vector:
 * "-" for a separator, id:label:accelerator for a custom item, and std plus the numeric standard
 * kind and label for a standard one.
 */
#include "menu_model.hpp"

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
      // Standard kinds are written by their enum value, so reordering that enum changes every
      // expected string below.
      return "std" + std::to_string(static_cast<int>(item.standard)) + ":" + item.label;
  }
  return "";
}

// Four menus in a fixed order; standard items with an empty label after the colon take their text
// from the platform.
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

// Ids match exactly: a different case, a trailing space or a hyphen for the underscore gives no
// path.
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

// CmdOrCtrl sets primary, and the key is everything after the first "+", so "CmdOrCtrl++" gives
// "+"; an unknown modifier or empty text gives nothing.
TEST(Menu, AcceleratorsParse) {
  auto one = parse_accelerator("CmdOrCtrl+1");
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->primary);
  EXPECT_EQ(one->key, "1");
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+,")->key, ",");
  EXPECT_EQ(parse_accelerator("CmdOrCtrl++")->key, "+");
  EXPECT_FALSE(parse_accelerator("Hyper+1"));
  EXPECT_FALSE(parse_accelerator(""));
}

}  // namespace
