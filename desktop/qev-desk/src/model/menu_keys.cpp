#include "model/menu_keys.hpp"

#include <array>
#include <charconv>

namespace qev::menu {
namespace {

struct KeyRow {
  std::string_view name;
  Key key;
  char16_t mac;
  std::uint32_t gtk;
};

// Names are matched without regard to case. Space and Plus type characters of
// their own and stand here only for their names.
constexpr auto kNamedKeys = std::to_array<KeyRow>({
    {"Return", named_key(NamedKey::return_key), 0x000D, 0xFF0D},
    {"Enter", named_key(NamedKey::return_key), 0x000D, 0xFF0D},
    {"Tab", named_key(NamedKey::tab), 0x0009, 0xFF09},
    {"Backspace", named_key(NamedKey::backspace), 0x0008, 0xFF08},
    {"Delete", named_key(NamedKey::forward_delete), 0xF728, 0xFFFF},
    {"Escape", named_key(NamedKey::escape), 0x001B, 0xFF1B},
    {"Esc", named_key(NamedKey::escape), 0x001B, 0xFF1B},
    {"Up", named_key(NamedKey::up), 0xF700, 0xFF52},
    {"Down", named_key(NamedKey::down), 0xF701, 0xFF54},
    {"Left", named_key(NamedKey::left), 0xF702, 0xFF51},
    {"Right", named_key(NamedKey::right), 0xF703, 0xFF53},
    {"Home", named_key(NamedKey::home), 0xF729, 0xFF50},
    {"End", named_key(NamedKey::end), 0xF72B, 0xFF57},
    {"PageUp", named_key(NamedKey::page_up), 0xF72C, 0xFF55},
    {"PageDown", named_key(NamedKey::page_down), 0xF72D, 0xFF56},
    {"Space", character_key(' '), u' ', 0x0020},
    {"Plus", character_key('+'), u'+', 0x002B},
});

constexpr char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// F1 to F24 run in order on both platforms: F1 is U+F704 on the Mac and
// keysym 0xFFBE under X.
std::optional<int> function_number(std::string_view name) {
  if (name.size() < 2 || lower(name[0]) != 'f' || name[1] == '0') return std::nullopt;
  int number = 0;
  auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  if (number < 1 || number > kFunctionKeys) return std::nullopt;
  return number;
}

int function_offset(Key key) {
  return static_cast<int>(key.named) - static_cast<int>(NamedKey::f1);
}

const KeyRow* row_of(Key key) {
  for (const auto& row : kNamedKeys)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace

std::optional<Key> key_named(std::string_view name) {
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F) return character_key(lower(name[0]));
  for (const auto& row : kNamedKeys)
    if (same_name(row.name, name)) return row.key;
  if (auto number = function_number(name)) return function_key(*number);
  return std::nullopt;
}

std::string_view key_names_help() {
  return "a letter, a digit, a punctuation character, F1 to F24, Return, Enter, Tab, "
         "Space, Plus, Backspace, Delete, Escape, Up, Down, Left, Right, Home, End, "
         "PageUp or PageDown";
}

char16_t mac_key_character(Key key) {
  if (key.character) return static_cast<char16_t>(key.character);
  if (key.named >= NamedKey::f1) return static_cast<char16_t>(0xF704 + function_offset(key));
  const KeyRow* row = row_of(key);
  return row ? row->mac : 0;
}

std::uint32_t gtk_keyval(Key key) {
  // Printable ASCII keysyms are the characters' own codes.
  if (key.character) return static_cast<unsigned char>(key.character);
  if (key.named >= NamedKey::f1) return 0xFFBEu + static_cast<std::uint32_t>(function_offset(key));
  const KeyRow* row = row_of(key);
  return row ? row->gtk : 0;
}

}  // namespace qev::menu
