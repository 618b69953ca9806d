/*
 * Keeps the menu trees pages build, registers each node as a page resource, and mirrors the shown
 * trees to the native menus through the MenuOutlet. A node owns its children through shared
 * pointers and points at its parent with a raw pointer. insert and remove keep both links in step,
 * and insert checks position, width, depth and cycles before moving anything. Three slots hold
 * weak references: the installed menu bar, the windows submenu and the help submenu. When a
 * watched node is released, its callback clears the slot and repaints. chosen maps a native click
 * back to its node by handle and reports it to the page.
 */
#include "shell/page/page_menus.hpp"

#include <algorithm>
#include <set>

#include "core/json_text.hpp"

namespace qev::shell {
namespace {

using menu::ItemKind;
using nlohmann::json;

std::string rid_text(ResourceId rid) {
  return std::to_string(rid);
}

std::string_view kind_name(const PageMenuNode& node) {
  // A root node is "menu" whatever its item kind; standard items are reported as "predefined".
  if (node.root) return "menu";
  switch (node.item.kind) {
    case ItemKind::custom:
      return "item";
    case ItemKind::check:
      return "check";
    case ItemKind::standard:
      return "predefined";
    case ItemKind::separator:
      return "separator";
    case ItemKind::submenu:
      return "submenu";
  }
  // Reached only for a kind value outside the listed enumerators.
  return "item";
}

// Items from the node to its deepest item: 0 for an item holding none.
std::size_t height(const PageMenuNode& node) {
  std::size_t most = 0;
  for (const auto& child : node.children) most = std::max(most, 1 + height(*child));
  return most;
}

// Menus above the node's items: 0 for a detached menu.
std::size_t depth(const PageMenuNode& node) {
  // Counts the node itself unless it is a root, plus each non-root ancestor. Example: an item in a
  // submenu of a detached root menu gives 1 + 1 + 0 = 2.
  std::size_t levels = node.root ? 0 : 1;
  for (const PageMenuNode* up = node.parent; up; up = up->parent) levels += up->root ? 0 : 1;
  return levels;
}

// True when candidate is the node or one of its ancestors; insert uses it so that no item goes
// into itself or into a menu below it.
bool is_within(const PageMenuNode& node, const PageMenuNode& candidate) {
  for (const PageMenuNode* at = &node; at; at = at->parent)
    if (at == &candidate) return true;
  return false;
}

const PageMenuNode& root_of(const PageMenuNode& node) {
  const PageMenuNode* at = &node;
  while (at->parent) at = at->parent;
  return *at;
}

// Erasing from the parent's vector drops that owning pointer. Each caller in this file holds its
// own shared_ptr across detach, so the node survives.
void detach(PageMenuNode& node) {
  if (!node.parent) return;
  auto& siblings = node.parent->children;
  std::erase_if(siblings, [&](const auto& child) { return child.get() == &node; });
  node.parent = nullptr;
}

// Gives children.size() when the node is not a child.
std::size_t index_in(const PageMenuNode& menu, const PageMenuNode& node) {
  auto it = std::find_if(menu.children.begin(), menu.children.end(),
                         [&](const auto& child) { return child.get() == &node; });
  return static_cast<std::size_t>(it - menu.children.begin());
}

}  // namespace

// Children that outlive this node lose their parent pointer so it never points at freed memory;
// then the released callback runs, if set.
PageMenuNode::~PageMenuNode() {
  for (const auto& child : children)
    if (child->parent == this) child->parent = nullptr;
  if (released) released();
}

PageMenus::PageMenus(PageResources& resources, MenuOutlet outlet)
    : resources_(resources), outlet_(std::move(outlet)) {}

PageMenus::~PageMenus() = default;

// What an item costs against the resource budget: 512 for the native item plus its texts. Example:
// label "Open", id "open" and accelerator "Ctrl+O" cost 512 + 4 + 4 + 6 = 526.
std::size_t PageMenus::bytes_of(const menu::Item& item) {
  constexpr std::size_t kNativeItem = 512;
  return kNativeItem + item.label.size() + item.id.size() + item.accelerator.size();
}

ResourceId PageMenus::add(const std::string& document, std::shared_ptr<PageMenuNode> node) {
  ResourceKind kind = node->root ? ResourceKind::menu : ResourceKind::menu_item;
  PageMenuNode& added = *node;
  ResourceId rid = resources_.add(document, kind, node, bytes_of(added.item));
  // The resource id doubles as the native handle, which chosen later looks up in nodes_.
  added.item.handle = rid;
  bool has_id = added.item.kind == ItemKind::custom || added.item.kind == ItemKind::check;
  // Custom and check items without an id take the rid as text, so a click reports a non-empty id:
  // rid 42 gives "42".
  if (has_id && added.item.id.empty()) added.item.id = rid_text(rid);
  // Nodes that went leave their entries behind: sweep them before the index
  // can outgrow what the resources allow.
  if (nodes_.size() >= 2 * PageResources::kTotal)
    std::erase_if(nodes_, [](const auto& entry) { return entry.second.expired(); });
  // The index keeps weak references, so it never keeps a node alive.
  nodes_[rid] = node;
  return rid;
}

std::shared_ptr<PageMenuNode> PageMenus::node(std::string_view document, ResourceId rid) const {
  // The kind is read first so a wrong resource gets an error naming the menu kinds.
  ResourceKind kind = resources_.kind_of(document, rid);
  if (kind != ResourceKind::menu && kind != ResourceKind::menu_item)
    throw OperationError("Resource " + rid_text(rid) + " is not a menu or a menu item");
  return resources_.get<PageMenuNode>(document, rid, kind);
}

std::shared_ptr<PageMenuNode> PageMenus::item(std::string_view document, ResourceId rid) const {
  auto found = node(document, rid);
  // A root menu cannot be placed as an item; it has to be made a submenu first.
  if (found->root)
    throw OperationError("Resource " + rid_text(rid) +
                         " is a menu, not a menu item: a menu goes inside another as a submenu");
  return found;
}

std::shared_ptr<PageMenuNode> PageMenus::container(std::string_view document,
                                                   ResourceId rid) const {
  auto found = node(document, rid);
  if (!found->holds_items())
    throw OperationError("Resource " + rid_text(rid) + " is not a menu or a submenu");
  return found;
}

void PageMenus::insert(std::string_view document, ResourceId menu_rid,
                       const std::vector<ResourceId>& item_rids,
                       std::optional<std::size_t> position) {
  auto menu = container(document, menu_rid);
  std::vector<std::shared_ptr<PageMenuNode>> items;
  std::set<const PageMenuNode*> arriving;
  std::size_t deepest = 0;
  // When the target is the installed menu bar, every item put into it must be a submenu.
  bool bar = installed_.node.lock() == menu;
  for (ResourceId rid : item_rids) {
    auto one = item(document, rid);
    // Refused if the menu is the item itself or lies below it, which would make a cycle.
    if (is_within(*menu, *one))
      throw OperationError("Menu item " + rid_text(rid) + " cannot go into menu " +
                           rid_text(menu_rid) + ": it would hold itself");
    if (bar && one->item.kind != ItemKind::submenu)
      throw OperationError("Menu " + rid_text(menu_rid) +
                           " is the menu bar, which holds submenus only: item " + rid_text(rid) +
                           " is not one");
    // Items already in this menu only change places, so they do not add to its count; the set
    // counts a repeated rid once.
    if (one->parent != menu.get()) arriving.insert(one.get());
    deepest = std::max(deepest, height(*one));
    items.push_back(std::move(one));
  }
  // All checks finish before any node moves, so a refused insert leaves the tree unchanged.
  std::size_t size = menu->children.size();
  if (position && *position > size)
    throw OperationError("Position " + std::to_string(*position) + " is out of range: menu " +
                         rid_text(menu_rid) + " holds " + std::to_string(size) + " items");
  if (size + arriving.size() > kMaxItems)
    throw OperationError("Too many items: a menu holds at most " + std::to_string(kMaxItems));
  // Example: for a menu at depth 2, inserting a submenu of height 1 needs 2 + 1 + 1 = 4 levels.
  if (!items.empty() && depth(*menu) + 1 + deepest > kMaxDepth)
    throw OperationError("Menus nest too deep: at most " + std::to_string(kMaxDepth) +
                         " levels of items");

  // With no position the items are appended.
  std::size_t at = position.value_or(size);
  for (auto& one : items) {
    // An item already before the insertion point shifts the later ones down when it is detached,
    // so the position drops first. Example: for [A,B,C], inserting A at 3 gives at = 2, then [B,C]
    // becomes [B,C,A].
    if (one->parent == menu.get() && index_in(*menu, *one) < at) --at;
    detach(*one);
    one->parent = menu.get();
    menu->children.insert(menu->children.begin() + static_cast<std::ptrdiff_t>(at), one);
    // Each following item goes right after the one before, in the order given.
    ++at;
  }
  changed(*menu);
}

void PageMenus::remove(std::string_view document, ResourceId menu_rid, ResourceId item_rid) {
  auto menu = container(document, menu_rid);
  auto one = item(document, item_rid);
  // Only a direct child can be removed this way; an item deeper in a submenu is refused.
  if (one->parent != menu.get())
    throw OperationError("Menu item " + rid_text(item_rid) + " is not in menu " +
                         rid_text(menu_rid));
  detach(*one);
  changed(*menu);
}

std::optional<ResourceId> PageMenus::remove_at(std::string_view document, ResourceId menu_rid,
                                               std::size_t position) {
  auto menu = container(document, menu_rid);
  if (position >= menu->children.size())
    throw OperationError("Position " + std::to_string(position) + " is out of range: menu " +
                         rid_text(menu_rid) + " holds " + std::to_string(menu->children.size()) +
                         " items");
  // Keep the item alive until the native menus no longer show it.
  std::shared_ptr<PageMenuNode> removed = menu->children[position];
  detach(*removed);
  changed(*menu);
  ResourceId rid = removed->item.handle;
  // No rid is answered once the resources no longer hold the item.
  if (!resources_.holds(rid)) return std::nullopt;
  return rid;
}

void PageMenus::changed(const PageMenuNode& node) {
  // The native menus are rebuilt only when the changed tree is one that is shown.
  if (shows(node)) show_native();
}

bool PageMenus::shows(const PageMenuNode& node) const {
  const PageMenuNode& root = root_of(node);
  // A tree is shown when its root is also the root of the installed bar or of either special
  // submenu.
  for (const Shown* shown : {&installed_, &windows_, &help_})
    if (auto held = shown->node.lock(); held && &root_of(*held) == &root) return true;
  return false;
}

json PageMenus::describe(const PageMenuNode& node) const {
  json out = json::object();
  out["rid"] = node.item.handle;
  out["kind"] = kind_name(node);
  out["id"] = node.item.id;
  // The label as menu::look renders it for the outlet's platform.
  out["text"] = menu::look(node.item, outlet_.platform).label;
  out["enabled"] = node.item.enabled;
  if (node.item.kind == ItemKind::check) out["checked"] = node.item.checked;
  return out;
}

// The copy is deep: the node's item with its items rebuilt from the current children, handles
// included.
menu::Item PageMenus::snapshot(const PageMenuNode& node) const {
  menu::Item out = node.item;
  out.items.clear();
  for (const auto& child : node.children) out.items.push_back(snapshot(*child));
  return out;
}

menu::MenuBar PageMenus::bar_of(const PageMenuNode& root) const {
  menu::MenuBar bar;
  for (const auto& child : root.children) {
    menu::Item top = snapshot(*child);
    // Each top-level submenu becomes a bar entry with its label, items, enabled flag and handle.
    bar.push_back({top.label, std::move(top.items), top.enabled, top.handle});
  }
  return bar;
}

bool PageMenus::set_application_menu(menu::MenuBar bar) {
  // The bar is stored so it can return when no page bar is installed. While a page bar is
  // installed, the call succeeds without showing anything.
  application_ = std::move(bar);
  application_set_ = true;
  if (installed_.node.lock()) return true;
  return outlet_.show_bar(application_);
}

std::optional<ResourceId> PageMenus::install(std::string_view document, ResourceId rid) {
  auto menu = node(document, rid);
  if (!menu->root)
    throw OperationError("Resource " + rid_text(rid) +
                         " is not a menu: only a menu made with kind \"menu\" becomes the menu "
                         "bar");
  // Every child is checked before anything is installed, so a bar with one non-submenu child is
  // refused whole.
  for (const auto& child : menu->children)
    if (child->item.kind != ItemKind::submenu)
      throw OperationError("A menu bar holds submenus only: item " + rid_text(child->item.handle) +
                           " of menu " + rid_text(rid) + " is not one");
  // The rid it replaces is returned to the caller.
  std::optional<ResourceId> previous = installed();
  installed_ = {menu, rid};
  // Once watched, the bar's release restores whatever show_native then picks.
  watch(*menu);
  show_native();
  return previous;
}

std::optional<ResourceId> PageMenus::installed() const {
  // A released bar reads as none even before restore_if_gone clears the slot.
  if (installed_.node.expired()) return std::nullopt;
  return installed_.rid;
}

PageMenus::Shown& PageMenus::special_slot(SpecialMenu which) {
  // Any value other than windows picks the help slot.
  return which == SpecialMenu::windows ? windows_ : help_;
}

const PageMenus::Shown& PageMenus::special_slot(SpecialMenu which) const {
  return which == SpecialMenu::windows ? windows_ : help_;
}

void PageMenus::set_special(SpecialMenu which, std::string_view document, ResourceId rid) {
  // item refuses a root menu, and the kind check then refuses any other non-submenu.
  auto submenu = item(document, rid);
  if (submenu->item.kind != ItemKind::submenu)
    throw OperationError("Resource " + rid_text(rid) + " is not a submenu");
  special_slot(which) = {submenu, rid};
  watch(*submenu);
  show_native();
}

std::optional<ResourceId> PageMenus::special(SpecialMenu which) const {
  const Shown& slot = special_slot(which);
  if (slot.node.expired()) return std::nullopt;
  return slot.rid;
}

void PageMenus::watch(PageMenuNode& node) {
  // The callback holds only a weak reference through self_ and does nothing once that can no
  // longer be locked.
  node.released = [self = std::weak_ptr<PageMenus*>(self_)] {
    if (auto store = self.lock()) (*store)->restore_if_gone();
  };
}

void PageMenus::restore_if_gone() {
  bool gone = false;
  // Only slots that were set and whose node has gone are cleared; the menus are repainted once,
  // whatever the number of slots cleared.
  for (Shown* shown : {&installed_, &windows_, &help_})
    if (shown->rid && shown->node.expired()) {
      *shown = {};
      gone = true;
    }
  if (gone) show_native();
}

void PageMenus::show_native() {
  // A page bar takes precedence, and the application bar shows only when one was set; with
  // neither, no bar is sent.
  if (auto page_bar = installed_.node.lock())
    outlet_.show_bar(bar_of(*page_bar));
  else if (application_set_)
    outlet_.show_bar(application_);
  // The special submenus are sent after the bar, each as a fresh snapshot.
  for (SpecialMenu which : {SpecialMenu::windows, SpecialMenu::help}) {
    auto submenu = special_slot(which).node.lock();
    if (!submenu) continue;
    menu::Item shown = snapshot(*submenu);
    outlet_.show_special(which, shown);
  }
}

std::optional<bool> PageMenus::chosen(ResourceId handle) {
  // An unknown handle or a released node reports nothing and answers no state.
  auto it = nodes_.find(handle);
  if (it == nodes_.end()) return std::nullopt;
  auto node = it->second.lock();
  if (!node) return std::nullopt;
  // The native check mark toggled itself; the model follows without a rebuild
  // of the menu that is still handling the click.
  if (node->item.kind == ItemKind::check) node->item.checked = !node->item.checked;
  // The page hears the item's id and handle, for example {"id":"42","rid":42}.
  json payload{{"id", node->item.id}, {"rid", handle}};
  outlet_.chosen(json_text(payload));
  // Only check items answer their new checked state.
  if (node->item.kind != ItemKind::check) return std::nullopt;
  return node->item.checked;
}

}  // namespace qev::shell
