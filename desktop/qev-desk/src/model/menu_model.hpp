#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/image.hpp"
#include "model/menu_keys.hpp"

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

// Custom and check items carry an id of their own; a submenu holds items.
enum class ItemKind { custom, standard, separator, check, submenu };

struct Item {
  ItemKind kind = ItemKind::separator;
  std::string id;           // custom and check items
  std::string label;        // empty: the platform's default label
  std::string accelerator;  // "CmdOrCtrl+1"; empty: none
  Standard standard = Standard::about;
  bool enabled = true;
  bool checked = false;     // check items
  std::vector<Item> items;  // submenus
  // A page's item: its resource id, so that a click reaches the page rather
  // than the application. 0: one of the application's own.
  std::uint32_t handle = 0;
  std::shared_ptr<const image::Image> icon;  // shown before the label
};

struct Submenu {
  std::string label;
  std::vector<Item> items;
  bool enabled = true;
  std::uint32_t handle = 0;  // as Item::handle
};

using MenuBar = std::vector<Submenu>;

// The submenu that the Mac keeps its list of open windows in.
inline constexpr std::string_view kWindowMenuLabel = "Window";

MenuBar application_menu();

// The standard item a page names ("copy", "select_all"), if any.
std::optional<Standard> standard_named(std::string_view name);
std::string_view standard_name(Standard which);

// The desk path behind one of the application's own item ids.
std::optional<std::string_view> desk_path(std::string_view id);

struct Accelerator {
  bool primary = false;  // Command on the Mac, Control elsewhere
  bool shift = false;
  bool alt = false;
  bool control = false;  // beside primary: Control on the Mac, Meta elsewhere
  Key key;
};

// Modifiers and a key joined by "+" ("CmdOrCtrl+Shift+K", "Alt+F5"); nullopt
// when a modifier or the key is unknown.
std::optional<Accelerator> parse_accelerator(std::string_view text);
// Why `text` is no accelerator, as a sentence for the page; empty when it is one.
std::string accelerator_problem(std::string_view text);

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

// A menu bar as it shows: no custom item keeps Quit's shortcut, and a bar
// without the application's own Quit (a page's) gets the application's first
// menu, which holds it, in front. No page bar can drop, shadow or rebind Quit.
MenuBar with_application_quit(MenuBar bar, Platform platform);
// A page's pop-up items as they show: none keeps Quit's shortcut, which stays
// the application's while the menu is open.
std::vector<Item> without_quit_shortcut(std::vector<Item> items, Platform platform);

}  // namespace qev::menu
