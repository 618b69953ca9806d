#include "model/menu_keys.hpp"

#include <gtest/gtest.h>

#include "model/menu_model.hpp"

namespace {

using namespace qev::menu;

// Each accepted name, the one key it means and what each platform is handed.
TEST(MenuKeys, NamesMeanOneKeyOnBothPlatforms) {
  struct Case {
    const char* name;
    Key key;
    char16_t mac;
    std::uint32_t gtk;
  };
  const Case cases[] = {
      {"k", character_key('k'), u'k', 0x6B},
      {"K", character_key('k'), u'k', 0x6B},
      {"1", character_key('1'), u'1', 0x31},
      {",", character_key(','), u',', 0x2C},
      {"/", character_key('/'), u'/', 0x2F},
      {"+", character_key('+'), u'+', 0x2B},
      {"Plus", character_key('+'), u'+', 0x2B},
      {"Space", character_key(' '), u' ', 0x20},
      {"Return", named_key(NamedKey::return_key), 0x000D, 0xFF0D},
      {"Enter", named_key(NamedKey::return_key), 0x000D, 0xFF0D},
      {"Tab", named_key(NamedKey::tab), 0x0009, 0xFF09},
      {"Backspace", named_key(NamedKey::backspace), 0x0008, 0xFF08},
      {"Delete", named_key(NamedKey::forward_delete), 0xF728, 0xFFFF},
      {"Escape", named_key(NamedKey::escape), 0x001B, 0xFF1B},
      {"Esc", named_key(NamedKey::escape), 0x001B, 0xFF1B},
      {"Up", named_key(NamedKey::up), 0xF700, 0xFF52},
      {"up", named_key(NamedKey::up), 0xF700, 0xFF52},
      {"Down", named_key(NamedKey::down), 0xF701, 0xFF54},
      {"Left", named_key(NamedKey::left), 0xF702, 0xFF51},
      {"Right", named_key(NamedKey::right), 0xF703, 0xFF53},
      {"Home", named_key(NamedKey::home), 0xF729, 0xFF50},
      {"End", named_key(NamedKey::end), 0xF72B, 0xFF57},
      {"PageUp", named_key(NamedKey::page_up), 0xF72C, 0xFF55},
      {"PageDown", named_key(NamedKey::page_down), 0xF72D, 0xFF56},
      {"F1", function_key(1), 0xF704, 0xFFBE},
      {"F5", function_key(5), 0xF708, 0xFFC2},
      {"f12", function_key(12), 0xF70F, 0xFFC9},
      {"F24", function_key(24), 0xF71B, 0xFFD5},
  };
  for (const auto& c : cases) {
    auto key = key_named(c.name);
    ASSERT_TRUE(key) << c.name;
    EXPECT_EQ(*key, c.key) << c.name;
    EXPECT_EQ(mac_key_character(*key), c.mac) << c.name;
    EXPECT_EQ(gtk_keyval(*key), c.gtk) << c.name;
  }
}

TEST(MenuKeys, UnknownNamesAreNoKey) {
  for (const char* name :
       {"", " ", "F0", "F25", "F01", "F5x", "Fn", "Upp", "Del", "Super", "Ä", "\t", "Space ", "KK"})
    EXPECT_FALSE(key_named(name)) << '"' << name << '"';
}

// The page learns which part of its accelerator is wrong, at the call.
TEST(MenuKeys, AcceleratorProblemsNameThePart) {
  struct Case {
    const char* text;
    const char* problem;  // a part of the sentence; empty: accepted
  };
  const Case cases[] = {
      {"CmdOrCtrl+K", ""},
      {"CmdOrCtrl+Shift+F5", ""},
      {"Alt+Up", ""},
      {"CmdOrCtrl++", ""},
      {"CmdOrCtrl+Plus", ""},
      {"CmdOrCtrl+Foo", "unknown key \"Foo\"; name a letter"},
      {"CmdOrCtrl+F25", "unknown key \"F25\""},
      {"CmdOrCtrl+Shift", "unknown key \"Shift\""},
      {"Hyper+K", "unknown modifier \"Hyper\""},
      {"Ctrl+Super+K", "unknown modifier \"Super\""},
      {"", "no key"},
  };
  for (const auto& c : cases) {
    std::string problem = accelerator_problem(c.text);
    EXPECT_EQ(parse_accelerator(c.text).has_value(), problem.empty()) << c.text;
    if (*c.problem == 0)
      EXPECT_EQ(problem, "") << c.text;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
  }
}

// Upper-case letters would ask the Mac for Shift as well: a shortcut's letter
// reaches both menus in lower case, with the modifiers it names.
TEST(MenuKeys, ShortcutsKeepTheirModifiersApart) {
  auto shifted = parse_accelerator("CmdOrCtrl+K");
  ASSERT_TRUE(shifted);
  EXPECT_FALSE(shifted->shift);
  EXPECT_EQ(mac_key_character(shifted->key), u'k');
  auto explicit_shift = parse_accelerator("CmdOrCtrl+Shift+k");
  ASSERT_TRUE(explicit_shift);
  EXPECT_TRUE(explicit_shift->shift && explicit_shift->primary);
  EXPECT_EQ(explicit_shift->key, shifted->key);
}

}  // namespace
