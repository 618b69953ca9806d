#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::menu {

enum class Standard {
  about,
  hide,
  hide_others,
  show_all,
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,
  fullscreen,
  close_window,
};

enum class ItemKind { custom, standard, separator };

struct Item {
  ItemKind kind = ItemKind::separator;
  std::string id;           // custom items only
  std::string label;        // empty: the platform's default label
  std::string accelerator;  // "CmdOrCtrl+1"; empty: none
  Standard standard = Standard::about;
};

struct Submenu {
  std::string label;
  std::vector<Item> items;
};

using MenuBar = std::vector<Submenu>;

// The submenu that the Mac keeps its list of open windows in.
inline constexpr std::string_view kWindowMenuLabel = "Window";

MenuBar application_menu();

// The desk path behind one of the application's own item ids.
std::optional<std::string_view> desk_path(std::string_view id);

struct Accelerator {
  bool primary = false;  // Command on the Mac, Control elsewhere
  bool shift = false;
  bool alt = false;
  bool control = false;  // beside primary: Control on the Mac, Meta elsewhere
  std::string key;       // "1", ","
};

std::optional<Accelerator> parse_accelerator(std::string_view text);

// The Mac has application hiding, Zoom and its own standard labels; other
// desktops get the nearest counterparts.
enum class Platform { mac, other };

// How one item shows in a native menu: its label, its shortcut and whether it
// can be chosen at all.
struct ItemLook {
  std::string label;
  std::optional<Accelerator> shortcut;
  bool enabled = true;
};

ItemLook look(const Item& item, Platform platform);

}  // namespace qev::menu
