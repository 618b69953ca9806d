#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qev::menu {

// Keys that type no character, or whose character a menu cannot show.
enum class NamedKey : std::uint8_t {
  none,
  return_key,
  tab,
  backspace,
  forward_delete,
  escape,
  up,
  down,
  left,
  right,
  home,
  end,
  page_up,
  page_down,
  f1,  // F2 to F24 follow F1 in order
};

inline constexpr int kFunctionKeys = 24;

// A shortcut's key, the same on every platform: a key that types a printable
// character by the character it types unshifted (letters in lower case, so
// "K" and "k" are one key and neither implies Shift), any other key by name.
struct Key {
  char character = 0;  // 0: a named key
  NamedKey named = NamedKey::none;
  friend bool operator==(const Key&, const Key&) = default;
};

constexpr Key character_key(char character) {
  return {character, NamedKey::none};
}
constexpr Key named_key(NamedKey named) {
  return {0, named};
}
constexpr Key function_key(int number) {
  return {0, static_cast<NamedKey>(static_cast<int>(NamedKey::f1) + number - 1)};
}

// The key an accelerator names after its modifiers ("K", "F5", "Up",
// "Plus"); nullopt for a name no keyboard key goes by.
std::optional<Key> key_named(std::string_view name);

// What the key names may be, for messages that refuse one.
std::string_view key_names_help();

// The key as AppKit's key equivalent takes it: the typed character, or one of
// Apple's function-key characters (U+F700 on) or control characters.
char16_t mac_key_character(Key key);

// The key as GDK's keyval (X keysym) for it.
std::uint32_t gtk_keyval(Key key);

}  // namespace qev::menu
