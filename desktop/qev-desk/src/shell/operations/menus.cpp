/*
 * Registers the menu operations pages call. They build menu nodes from arguments, nest them as
 * resources the page owns, read and change their items, and install them as bars, special menus or
 * popups. Nodes are made by new_node or add_item and registered through add_with_items. Later
 * calls look them up by document and resource id through item_of and its narrowing wrappers. Each
 * item setter ends with menus().changed so native menus rebuild; most setters go through update,
 * which refuses separators. Most operations answer at once through answer_now, while popup and
 * set_icon answer later through the responder.
 */
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell {
namespace {

using menu::ItemKind;
using nlohmann::json;

// Reads a list of menu item ids. Non-arrays and lists longer than PageMenus::kMaxItems are refused
// before any element is read. Each id must be an unsigned whole number from 1 to UINT32_MAX, so 0,
// negatives and fractions all fail. Duplicates are not checked here.
std::vector<ResourceId> resource_list(const OperationArgs& args, std::string_view key) {
  const json& value = args.value(key);
  std::string name(key);
  if (!value.is_array()) throw OperationError("Argument " + name + " must be a list of menu items");
  if (value.size() > PageMenus::kMaxItems)
    throw OperationError("Too many items: a menu holds at most " +
                         std::to_string(PageMenus::kMaxItems));
  std::vector<ResourceId> out;
  for (const json& rid : value) {
    if (!rid.is_number_unsigned() || rid.get<std::uint64_t>() == 0 ||
        rid.get<std::uint64_t>() > UINT32_MAX)
      throw OperationError("Argument " + name +
                           " must hold menu item ids (positive whole numbers)");
    out.push_back(rid.get<ResourceId>());
  }
  return out;
}

// Empty text means no accelerator and is not checked. Otherwise a non-empty reason from
// menu::accelerator_problem becomes the error, quoting the text.
std::string checked_accelerator(std::string text) {
  if (text.empty()) return text;
  if (std::string problem = menu::accelerator_problem(text); !problem.empty())
    throw OperationError("Invalid accelerator \"" + text + "\": " + problem);
  return text;
}

// Builds an unregistered node from the kind argument. "menu" and "submenu" both become
// ItemKind::submenu, and only "menu" marks the node as a root. A separator returns straight away,
// so any text, enabled, id or accelerator arguments are ignored for it.
std::shared_ptr<PageMenuNode> new_node(const OperationArgs& args) {
  auto node = std::make_shared<PageMenuNode>();
  menu::Item& item = node->item;
  std::string kind = args.text("kind");
  if (kind == "menu") {
    node->root = true;
    item.kind = ItemKind::submenu;
  } else if (kind == "submenu") {
    item.kind = ItemKind::submenu;
  } else if (kind == "item") {
    item.kind = ItemKind::custom;
  } else if (kind == "check") {
    item.kind = ItemKind::check;
    // Absent or null checked reads as false, since the optional readers treat null as missing.
    item.checked = args.optional_boolean("checked").value_or(false);
  } else if (kind == "separator") {
    item.kind = ItemKind::separator;
    return node;
  } else if (kind == "predefined") {
    std::string name = args.text("item");
    auto standard = menu::standard_named(name);
    if (!standard)
      throw OperationError("Unknown predefined item \"" + name +
                           "\": use about, hide, hide_others, show_all, quit, undo, redo, cut, "
                           "copy, paste, select_all, minimize, maximize, fullscreen or "
                           "close_window");
    item.kind = ItemKind::standard;
    item.standard = *standard;
  } else {
    throw OperationError("Unknown menu kind \"" + kind +
                         "\": use menu, submenu, item, check, separator or predefined");
  }
  // Only item and check kinds read id and accelerator; every other kind that is not a separator
  // still takes text, and enabled defaults to true.
  if (item.kind == ItemKind::custom || item.kind == ItemKind::check) {
    item.id = args.optional_text("id").value_or("");
    item.accelerator = checked_accelerator(args.optional_text("accelerator").value_or(""));
  }
  item.label = bounded_text(args.optional_text("text").value_or(""), kMaxLabelText);
  item.enabled = args.optional_boolean("enabled").value_or(true);
  return node;
}

// Adds the node, then puts the given items in it; a refusal of the items takes
// the new node back.
ResourceId add_with_items(OperationRequest& request, std::shared_ptr<PageMenuNode> node,
                          const std::vector<ResourceId>& items) {
  PageMenus& menus = request.shell.menus();
  // Registering first gives the node the id that insert needs as its container. The node is owned
  // by the calling document, and owner throws when that document cannot hold anything.
  ResourceId rid = menus.add(request.owner(), std::move(node));
  try {
    // An empty list makes no insert call; a nullopt position appends.
    if (!items.empty()) menus.insert(request.call.document, rid, items, std::nullopt);
  } catch (const OperationError&) {
    // Closing the new resource undoes the add, so a refused items list leaves no node behind; the
    // error is rethrown for the caller to reject.
    request.shell.session().resources().close(request.call.document, rid);
    throw;
  }
  return rid;
}

// Registers a copy of a built-in item tree depth first. Children are added before their parent, so
// their ids exist when add_with_items inserts them. The copy's items are cleared because each
// child is a separate node.
ResourceId add_item(OperationRequest& request, const menu::Item& item) {
  auto node = std::make_shared<PageMenuNode>();
  node->item = item;
  node->item.items.clear();
  std::vector<ResourceId> children;
  for (const menu::Item& child : item.items) children.push_back(add_item(request, child));
  return add_with_items(request, std::move(node), children);
}

// The application's own menu bar, as items the page owns.
ResourceId add_default_menu(OperationRequest& request) {
  std::vector<ResourceId> submenus;
  for (const menu::Submenu& submenu : menu::application_menu()) {
    // Each top-level submenu of the application menu becomes a submenu item with the same label
    // and items, registered recursively by add_item.
    menu::Item item{ItemKind::submenu, {}, submenu.label};
    item.items = submenu.items;
    submenus.push_back(add_item(request, item));
  }
  // The root is a bare submenu node marked as a root, like one that menu.new makes with kind
  // "menu".
  auto root = std::make_shared<PageMenuNode>();
  root->root = true;
  root->item.kind = ItemKind::submenu;
  return add_with_items(request, std::move(root), submenus);
}

std::shared_ptr<PageMenuNode> item_of(OperationRequest& request) {
  return request.shell.menus().item(request.call.document, request.args.resource());
}

// Narrows item_of to items that have text, state or a shortcut, so setters built on update refuse
// separators with a clear message.
std::shared_ptr<PageMenuNode> labelled_item(OperationRequest& request) {
  auto node = item_of(request);
  if (node->item.kind == ItemKind::separator)
    throw OperationError("A separator has no text, state or shortcut");
  return node;
}

// Only check items have a checked state; the error names the item by its handle.
std::shared_ptr<PageMenuNode> check_item(OperationRequest& request) {
  auto node = item_of(request);
  if (node->item.kind != ItemKind::check)
    throw OperationError("Resource " + std::to_string(node->item.handle) + " is not a check item");
  return node;
}

// Sets one thing about an item; the native menus showing it follow.
Operation update(std::function<void(OperationRequest&, PageMenuNode&)> set) {
  return answer_now([set = std::move(set)](OperationRequest& request) {
    auto node = labelled_item(request);
    set(request, *node);
    // Runs only after set succeeds, so the native menus rebuild from the updated item; an
    // OperationError from set skips it.
    request.shell.menus().changed(*node);
    return json();
  });
}

// An absent id becomes JSON null, and a present one becomes its number.
json optional_rid(std::optional<ResourceId> rid) {
  return rid ? json(*rid) : json();
}

// Shared by the app-menu and window-menu operations; whatever install returns goes back to the
// page, or null when it returns nothing.
Operation install_bar() {
  return answer_now([](OperationRequest& request) {
    return optional_rid(
        request.shell.menus().install(request.call.document, request.args.resource()));
  });
}

// Makes the container the windows or help menu through set_special, then answers null.
Operation install_special(SpecialMenu which) {
  return answer_now([which](OperationRequest& request) {
    request.shell.menus().set_special(which, request.call.document, request.args.resource());
    return json();
  });
}

// The upper bound equals kMaxItems, so a page may name the position one past the last index of a
// full menu.
std::size_t position(const OperationRequest& request) {
  return static_cast<std::size_t>(request.args.integer("position", 0, PageMenus::kMaxItems));
}

}  // namespace

void add_menu_operations(OperationTable& table) {
  table.emplace("menu.new", answer_now([](OperationRequest& request) {
                  auto node = new_node(request.args);
                  std::vector<ResourceId> items;
                  // Items are read only for nodes whose holds_items is true, so an items argument
                  // on a plain item or separator is ignored rather than refused.
                  if (node->holds_items() && request.args.has("items"))
                    items = resource_list(request.args, "items");
                  return json(add_with_items(request, std::move(node), items));
                }));
  table.emplace("menu.default", answer_now([](OperationRequest& request) {
                  return json(add_default_menu(request));
                }));

  // One body serves three operations. where gives the position: nullopt appends, 0 prepends, and
  // menu.insert reads the position argument.
  auto insert_at = [](std::function<std::optional<std::size_t>(OperationRequest&)> where) {
    return answer_now([where = std::move(where)](OperationRequest& request) {
      request.shell.menus().insert(request.call.document, request.args.resource(),
                                   resource_list(request.args, "items"), where(request));
      return json();
    });
  };
  table.emplace("menu.append", insert_at([](OperationRequest&) { return std::nullopt; }));
  table.emplace("menu.prepend", insert_at([](OperationRequest&) { return std::size_t{0}; }));
  table.emplace("menu.insert", insert_at([](OperationRequest& request) {
                  return std::optional<std::size_t>(position(request));
                }));
  table.emplace("menu.remove", answer_now([](OperationRequest& request) {
                  // The container comes from rid and the item to take out from the item argument.
                  request.shell.menus().remove(request.call.document, request.args.resource(),
                                               request.args.resource("item"));
                  return json();
                }));
  table.emplace("menu.remove_at", answer_now([](OperationRequest& request) {
                  // Answers the id of the removed item, or null when remove_at returns none.
                  return optional_rid(request.shell.menus().remove_at(
                      request.call.document, request.args.resource(), position(request)));
                }));

  table.emplace("menu.items", answer_now([](OperationRequest& request) {
                  PageMenus& menus = request.shell.menus();
                  auto menu = menus.container(request.call.document, request.args.resource());
                  json out = json::array();
                  // Describes only the direct children, in order; deeper levels are not walked
                  // here.
                  for (const auto& child : menu->children) out.push_back(menus.describe(*child));
                  return out;
                }));
  table.emplace("menu.get", answer_now([](OperationRequest& request) {
                  PageMenus& menus = request.shell.menus();
                  auto menu = menus.container(request.call.document, request.args.resource());
                  std::string id = request.args.text("id");
                  // Depth-first search that checks each child before descending into it and
                  // returns the first match. Items with an empty id never match, so searching for
                  // "" always answers null, as does finding no match.
                  std::function<json(const PageMenuNode&)> find = [&](const PageMenuNode& in) {
                    for (const auto& child : in.children) {
                      if (!child->item.id.empty() && child->item.id == id)
                        return menus.describe(*child);
                      if (json found = find(*child); !found.is_null()) return found;
                    }
                    return json();
                  };
                  return find(*menu);
                }));
  table.emplace("menu.popup", [](OperationRequest& request) {
    PageMenus& menus = request.shell.menus();
    auto menu = menus.container(request.call.document, request.args.resource());
    std::optional<BaseShell::MenuPoint> at;
    if (request.args.has("at")) {
      // at is re-read through OperationArgs, so a non-object at, or a missing or non-number x or
      // y, gets the same errors as top-level arguments. Without at, the position is left to the
      // shell.
      OperationArgs point(json_text(request.args.value("at")));
      at = BaseShell::MenuPoint{point.number("x"), point.number("y")};
    }
    auto responder = request.responder;
    // The shell gets a snapshot of the container rather than the live node, and the call answers
    // null only once the shell runs the callback.
    request.shell.pop_up_page_menu(menus.snapshot(*menu), at, request.call.gesture,
                                   [responder] { responder->resolve("null"); });
  });

  table.emplace("menu.set_as_app_menu", install_bar());
  table.emplace("menu.set_as_window_menu", install_bar());
  table.emplace("menu.set_as_windows_menu", install_special(SpecialMenu::windows));
  table.emplace("menu.set_as_help_menu", install_special(SpecialMenu::help));

  table.emplace("menu.text", answer_now([](OperationRequest& request) {
                  PageMenus& menus = request.shell.menus();
                  // The text comes from the item's description, so the page sees what describe
                  // reports rather than the raw label.
                  return menus.describe(*item_of(request))["text"];
                }));
  table.emplace("menu.is_enabled", answer_now([](OperationRequest& request) {
                  return json(labelled_item(request)->item.enabled);
                }));
  table.emplace("menu.is_checked", answer_now([](OperationRequest& request) {
                  return json(check_item(request)->item.checked);
                }));
  table.emplace("menu.set_text", update([](OperationRequest& request, PageMenuNode& node) {
                  std::string label = bounded_text(request.args.text("value"), kMaxLabelText);
                  // Charge is recomputed for the new label: bytes_of 120 with an old label of 10
                  // bytes and a new one of 30 gives 140. Recharge runs before the label changes,
                  // so a refusal leaves the old label in place.
                  request.shell.session().resources().recharge(
                      request.call.document, node.item.handle,
                      PageMenus::bytes_of(node.item) - node.item.label.size() + label.size());
                  node.item.label = std::move(label);
                }));
  table.emplace("menu.set_enabled", update([](OperationRequest& request, PageMenuNode& node) {
                  node.item.enabled = request.args.boolean("value");
                }));
  table.emplace("menu.set_checked", answer_now([](OperationRequest& request) {
                  // Not built on update because it needs check_item rather than labelled_item, but
                  // it still calls changed.
                  auto node = check_item(request);
                  node->item.checked = request.args.boolean("value");
                  request.shell.menus().changed(*node);
                  return json();
                }));
  // Null takes the icon away. A large picture is scaled down once, here, not
  // on every rebuild of the menus that show it.
  table.emplace("menu.set_icon", [](OperationRequest& request) {
    auto node = labelled_item(request);
    // labelled_item has already refused separators; predefined items are refused next, before any
    // image is looked up.
    if (node->item.kind == ItemKind::standard)
      throw OperationError("A predefined item shows the platform's own icon");
    // Without an icon argument, or with null, picture is null, and with_shown_icon passes it
    // straight on to clear the icon.
    auto picture =
        request.args.has("icon")
            ? request.shell.session().resources().get<const image::Image>(
                  request.call.document, request.args.resource("icon"), ResourceKind::image)
            : nullptr;
    // show may run later, after scaling on a worker. It therefore captures the shell pointer,
    // document and handle and looks the item up again instead of holding the node. If the item is
    // gone by then, that lookup's OperationError becomes the rejection.
    BaseShell* shell = &request.shell;
    with_shown_icon(request, std::move(picture),
                    [shell, responder = request.responder, document = request.call.document,
                     rid = node->item.handle](std::shared_ptr<const image::Image> icon) {
                      auto item = shell->menus().item(document, rid);
                      item->item.icon = std::move(icon);
                      shell->menus().changed(*item);
                      responder->resolve("null");
                    });
  });
  table.emplace("menu.set_accelerator", update([](OperationRequest& request, PageMenuNode& node) {
                  // Submenus and predefined items refuse accelerators, matching new_node, which
                  // reads one only for item and check kinds.
                  if (node.item.kind != ItemKind::custom && node.item.kind != ItemKind::check)
                    throw OperationError("Only items and check items take an accelerator");
                  // Null takes the accelerator away.
                  node.item.accelerator =
                      checked_accelerator(request.args.optional_text("accelerator").value_or(""));
                }));
}

}  // namespace qev::shell
