/*
 * Builds the application's menu bar from standard items and a fixed table of desk items, maps a
 * desk item's id to the in-app path it opens, and parses accelerator text into modifier flags and
 * a key. custom() and desk_path() read the same table, so a menu entry and the path it opens stay
 * tied by one id.
 */
#include "menu_model.hpp"

#include <array>

namespace qev::menu {
namespace {

struct DeskItem {
  std::string_view id, label, accelerator, path;
};

// Each id appears in the menu through custom() and is resolved by desk_path() when the menu
// reports it; an empty accelerator means the item has no shortcut.
constexpr std::array<DeskItem, 7> kDeskItems{{
    {"nav-studio", "Studio", "CmdOrCtrl+1", "/"},
    {"nav-library", "Graphics library", "CmdOrCtrl+2", "/library"},
    {"nav-kit", "Brand kit", "CmdOrCtrl+3", "/kit"},
    {"nav-watches", "Watches", "CmdOrCtrl+4", "/watches"},
    {"nav-alerts", "Alerts", "CmdOrCtrl+5", "/alerts"},
    {"nav-config", "Sources", "CmdOrCtrl+,", "/config"},
    {"update_app", "Update app…", "", "/settings#update-app"},
}};

Item custom(std::string_view id) {
  for (const auto& d : kDeskItems)
    if (d.id == id)
      return {ItemKind::custom, std::string(d.id), std::string(d.label),
              std::string(d.accelerator)};
  // An id missing from the table yields a value-initialized Item, the same value separator()
  // returns.
  return {};
}

Item standard(Standard which, std::string label = {}) {
  return {ItemKind::standard, {}, std::move(label), {}, which};
}

Item separator() {
  return {};
}

}  // namespace

MenuBar application_menu() {
  return {
      {"KELVO Desk",
       {standard(Standard::about, "KELVO Desk"), separator(), custom("nav-config"),
        custom("update_app"), separator(), standard(Standard::hide),
        standard(Standard::hide_others), standard(Standard::show_all), separator(),
        standard(Standard::quit, "Quit KELVO Desk")}},
      {"Edit",
       {standard(Standard::undo), standard(Standard::redo), separator(), standard(Standard::cut),
        standard(Standard::copy), standard(Standard::paste), standard(Standard::select_all)}},
      {"Go",
       {custom("nav-studio"), custom("nav-library"), custom("nav-kit"), custom("nav-watches"),
        custom("nav-alerts")}},
      {"Window",
       {standard(Standard::minimize), standard(Standard::maximize), separator(),
        standard(Standard::fullscreen), standard(Standard::close_window)}},
  };
}

std::optional<std::string_view> desk_path(std::string_view id) {
  for (const auto& d : kDeskItems)
    if (d.id == id) return d.path;
  return std::nullopt;
}

// Example: "CmdOrCtrl+Shift+K" sets primary and shift with key "K"; "CmdOrCtrl++" sets primary
// with key "+"; an unknown modifier such as "Meta+K" gives nullopt.
std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  while (true) {
    auto plus = text.find('+');
    // A trailing "+" is the key itself ("CmdOrCtrl++").
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    auto modifier = text.substr(0, plus);
    // All four spellings set the one primary modifier flag.
    if (modifier == "CmdOrCtrl" || modifier == "CommandOrControl" || modifier == "Cmd" ||
        modifier == "Ctrl")
      out.primary = true;
    else if (modifier == "Shift")
      out.shift = true;
    else if (modifier == "Alt" || modifier == "Option")
      out.alt = true;
    else
      return std::nullopt;
    text.remove_prefix(plus + 1);
  }
  // Only an empty input gets here empty, since a prefix is removed only when text remains after
  // its plus.
  if (text.empty()) return std::nullopt;
  out.key = std::string(text);
  return out;
}

}  // namespace qev::menu
