#include "model/menu_model.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace qev::menu {
namespace {

struct DeskItem {
  std::string_view id, label, accelerator, path;
};

constexpr auto kDeskItems = std::to_array<DeskItem>({
    {"nav-studio", "Studio", "CmdOrCtrl+1", "/"},
    {"nav-library", "Graphics library", "CmdOrCtrl+2", "/library"},
    {"nav-kit", "Brand kit", "CmdOrCtrl+3", "/kit"},
    {"nav-watches", "Watches", "CmdOrCtrl+4", "/watches"},
    {"nav-alerts", "Alerts", "CmdOrCtrl+5", "/alerts"},
    {"nav-config", "Sources", "CmdOrCtrl+,", "/config"},
    {"update_app", "Update app…", "", "/settings#update-app"},
});

Item custom(std::string_view id) {
  for (const auto& d : kDeskItems)
    if (d.id == id)
      return {ItemKind::custom, std::string(d.id), std::string(d.label),
              std::string(d.accelerator)};
  return {};
}

Item standard(Standard which, std::string label = {}) {
  return {ItemKind::standard, {}, std::move(label), {}, which};
}

Item separator() {
  return {};
}

struct StandardLook {
  Standard which;
  std::string_view name;
  std::string_view mac_label, other_label;
  char key;  // with the primary modifier; 0: no shortcut
  bool shift, alt, control;
  bool on_other;  // false: no counterpart outside the Mac
};

// The Mac's own shortcuts; other desktops keep the same keys where they have
// the action (Hide Others has no counterpart there).
constexpr auto kStandardLooks = std::to_array<StandardLook>({
    {Standard::about, "about", "About KELVO Desk", "About KELVO Desk", 0, false, false, false,
     true},
    {Standard::hide, "hide", "Hide KELVO Desk", "Hide KELVO Desk", 'h', false, false, false, true},
    {Standard::hide_others, "hide_others", "Hide Others", "Hide Others", 'h', false, true, false,
     false},
    {Standard::show_all, "show_all", "Show All", "Show All", 0, false, false, false, true},
    {Standard::quit, "quit", "Quit KELVO Desk", "Quit", 'q', false, false, false, true},
    {Standard::undo, "undo", "Undo", "Undo", 'z', false, false, false, true},
    {Standard::redo, "redo", "Redo", "Redo", 'z', true, false, false, true},
    {Standard::cut, "cut", "Cut", "Cut", 'x', false, false, false, true},
    {Standard::copy, "copy", "Copy", "Copy", 'c', false, false, false, true},
    {Standard::paste, "paste", "Paste", "Paste", 'v', false, false, false, true},
    {Standard::select_all, "select_all", "Select All", "Select All", 'a', false, false, false,
     true},
    {Standard::minimize, "minimize", "Minimize", "Minimize", 'm', false, false, false, true},
    {Standard::maximize, "maximize", "Zoom", "Maximize", 0, false, false, false, true},
    {Standard::fullscreen, "fullscreen", "Enter Full Screen", "Toggle Full Screen", 'f', false,
     false, true, true},
    {Standard::close_window, "close_window", "Close Window", "Close Window", 'w', false, false,
     false, true},
});

const StandardLook& standard_look(Standard which) {
  for (const auto& look : kStandardLooks)
    if (look.which == which) return look;
  return kStandardLooks[0];
}

}  // namespace

ItemLook look(const Item& item, Platform platform) {
  if (item.kind == ItemKind::separator) return {};
  if (item.kind == ItemKind::submenu) return {item.label, std::nullopt, item.enabled};
  if (item.kind != ItemKind::standard)
    return {item.label, parse_accelerator(item.accelerator), item.enabled};
  const StandardLook& standard = standard_look(item.standard);
  bool mac = platform == Platform::mac;
  ItemLook out;
  out.label = item.label.empty() ? std::string(mac ? standard.mac_label : standard.other_label)
                                 : item.label;
  out.enabled = item.enabled && (mac || standard.on_other);
  if (standard.key && out.enabled)
    out.shortcut = Accelerator{true, standard.shift, standard.alt, standard.control,
                               character_key(standard.key)};
  return out;
}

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
      {std::string(kWindowMenuLabel),
       {standard(Standard::minimize), standard(Standard::maximize), separator(),
        standard(Standard::fullscreen), standard(Standard::close_window)}},
  };
}

namespace {

bool same_shortcut(const Accelerator& a, const Accelerator& b) {
  return a.primary == b.primary && a.shift == b.shift && a.alt == b.alt && a.control == b.control &&
         a.key == b.key;
}

void drop_shortcut(std::vector<Item>& items, const Accelerator& taken, Platform platform) {
  for (Item& item : items) {
    if (item.kind == ItemKind::custom || item.kind == ItemKind::check) {
      auto shortcut = look(item, platform).shortcut;
      if (shortcut && same_shortcut(*shortcut, taken)) item.accelerator.clear();
    }
    drop_shortcut(item.items, taken, platform);
  }
}

bool holds_own_quit(const std::vector<Item>& items) {
  return std::any_of(items.begin(), items.end(), [](const Item& item) {
    return (item.kind == ItemKind::standard && item.standard == Standard::quit &&
            item.handle == 0) ||
           holds_own_quit(item.items);
  });
}

bool holds_own_quit(const MenuBar& bar) {
  return std::any_of(bar.begin(), bar.end(),
                     [](const Submenu& submenu) { return holds_own_quit(submenu.items); });
}

}  // namespace

MenuBar with_application_quit(MenuBar bar, Platform platform) {
  for (Submenu& submenu : bar)
    submenu.items = without_quit_shortcut(std::move(submenu.items), platform);
  if (!holds_own_quit(bar)) bar.insert(bar.begin(), application_menu().front());
  return bar;
}

std::vector<Item> without_quit_shortcut(std::vector<Item> items, Platform platform) {
  drop_shortcut(items, *look(standard(Standard::quit), platform).shortcut, platform);
  return items;
}

std::optional<Standard> standard_named(std::string_view name) {
  for (const auto& look : kStandardLooks)
    if (look.name == name) return look.which;
  return std::nullopt;
}

std::string_view standard_name(Standard which) {
  return standard_look(which).name;
}

std::optional<std::string_view> desk_path(std::string_view id) {
  for (const auto& d : kDeskItems)
    if (d.id == id) return d.path;
  return std::nullopt;
}

namespace {

// The accelerator in `text`, or why there is none.
std::optional<Accelerator> read_accelerator(std::string_view text, std::string& problem) {
  Accelerator out;
  std::string_view rest = text;
  while (true) {
    auto plus = rest.find('+');
    // A trailing "+" is the key itself ("CmdOrCtrl++").
    if (plus == std::string_view::npos || plus + 1 == rest.size()) break;
    auto modifier = rest.substr(0, plus);
    if (modifier == "CmdOrCtrl" || modifier == "CommandOrControl" || modifier == "Cmd" ||
        modifier == "Ctrl")
      out.primary = true;
    else if (modifier == "Shift")
      out.shift = true;
    else if (modifier == "Alt" || modifier == "Option")
      out.alt = true;
    else {
      problem = "unknown modifier \"" + std::string(modifier) +
                "\"; use CmdOrCtrl, Shift or Alt, joined to a key by \"+\" as in "
                "\"CmdOrCtrl+Shift+K\"";
      return std::nullopt;
    }
    rest.remove_prefix(plus + 1);
  }
  if (rest.empty()) {
    problem = "no key; join modifiers and a key by \"+\" as in \"CmdOrCtrl+Shift+K\"";
    return std::nullopt;
  }
  auto key = key_named(rest);
  if (!key) {
    problem = "unknown key \"" + std::string(rest) + "\"; name " + std::string(key_names_help());
    return std::nullopt;
  }
  out.key = *key;
  return out;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  std::string problem;
  return read_accelerator(text, problem);
}

std::string accelerator_problem(std::string_view text) {
  std::string problem;
  read_accelerator(text, problem);
  return problem;
}

}  // namespace qev::menu
