#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/menu_model.hpp"
#include "shell/page/page_resources.hpp"

namespace qev::shell {

// A menu a page built: a root ("menu", what can be installed or popped up) or
// an item; a submenu item holds items of its own. `item.handle` is the node's
// resource id; the children, not `item.items`, hold the tree.
struct PageMenuNode {
  bool root = false;
  menu::Item item;
  std::vector<std::shared_ptr<PageMenuNode>> children;
  PageMenuNode* parent = nullptr;
  // Runs as the node goes, once no menu and no resource holds it.
  std::function<void()> released;

  PageMenuNode() = default;
  PageMenuNode(const PageMenuNode&) = delete;
  PageMenuNode& operator=(const PageMenuNode&) = delete;
  ~PageMenuNode();

  bool holds_items() const { return root || item.kind == menu::ItemKind::submenu; }
};

// The menus the Mac gives a role of its own.
enum class SpecialMenu { windows, help };

// What the page menus ask of the shell, on the main thread.
struct MenuOutlet {
  // Replaces the native menu bar; false when it could not.
  std::function<bool(const menu::MenuBar&)> show_bar;
  // Gives the native role to this submenu.
  std::function<void(SpecialMenu, const menu::Item&)> show_special;
  // Hands the page event "menu" its payload.
  std::function<void(std::string_view payload_json)> chosen;
  menu::Platform platform = menu::Platform::other;
};

// The page-built menus over the page resources: building, reading, moving
// items, the menu bar a page installs in place of the application's, and the
// clicks on page items. The model is the truth; the native menus shown are
// rebuilt from it whenever it changes. Main thread.
class PageMenus {
 public:
  static constexpr std::size_t kMaxItems = 1000;  // per menu
  static constexpr std::size_t kMaxDepth = 16;    // menus within menus
  // What a node is charged against the page's byte budget: its texts, and a
  // share for the native item that shows it.
  static std::size_t bytes_of(const menu::Item& item);

  PageMenus(PageResources& resources, MenuOutlet outlet);
  ~PageMenus();
  PageMenus(const PageMenus&) = delete;
  PageMenus& operator=(const PageMenus&) = delete;

  // Owned by `document`; the item's id defaults to the new resource id.
  ResourceId add(const std::string& document, std::shared_ptr<PageMenuNode> node);
  // A menu or an item of the document; OperationError otherwise.
  std::shared_ptr<PageMenuNode> node(std::string_view document, ResourceId rid) const;
  std::shared_ptr<PageMenuNode> item(std::string_view document, ResourceId rid) const;
  std::shared_ptr<PageMenuNode> container(std::string_view document, ResourceId rid) const;

  // Puts the items at `position` (the end when nullopt), in order, moving
  // those held by a menu already. Checked as a whole before anything moves.
  void insert(std::string_view document, ResourceId menu, const std::vector<ResourceId>& items,
              std::optional<std::size_t> position);
  void remove(std::string_view document, ResourceId menu, ResourceId item);
  // The removed item's id, or nullopt when the page no longer holds it.
  std::optional<ResourceId> remove_at(std::string_view document, ResourceId menu,
                                      std::size_t position);
  // The node's look changed: native menus showing it follow.
  void changed(const PageMenuNode& node);

  nlohmann::json describe(const PageMenuNode& node) const;
  // The node as the native builders take it, children within.
  menu::Item snapshot(const PageMenuNode& node) const;

  // The application's own menu bar, shown whenever no page's menu is.
  bool set_application_menu(menu::MenuBar bar);
  // Installs the root in place of the menu bar; the previously installed one.
  std::optional<ResourceId> install(std::string_view document, ResourceId menu);
  std::optional<ResourceId> installed() const;
  void set_special(SpecialMenu which, std::string_view document, ResourceId submenu);
  std::optional<ResourceId> special(SpecialMenu which) const;
  // The application's menu again when the installed menu's page or resource
  // has gone.
  void restore_if_gone();

  // A page item was clicked in a native menu. A check item's mark as the
  // model now holds it; nullopt for other items.
  std::optional<bool> chosen(ResourceId handle);

 private:
  struct Shown {
    std::weak_ptr<PageMenuNode> node;
    ResourceId rid = 0;
  };
  menu::MenuBar bar_of(const PageMenuNode& root) const;
  void show_native();
  void watch(PageMenuNode& node);
  bool shows(const PageMenuNode& node) const;
  Shown& special_slot(SpecialMenu which);
  const Shown& special_slot(SpecialMenu which) const;

  PageResources& resources_;
  MenuOutlet outlet_;
  menu::MenuBar application_;
  bool application_set_ = false;
  Shown installed_, windows_, help_;
  std::map<ResourceId, std::weak_ptr<PageMenuNode>> nodes_;
  // Release hooks hold this weakly: they do nothing once the store is gone.
  std::shared_ptr<PageMenus*> self_ = std::make_shared<PageMenus*>(this);
};

}  // namespace qev::shell
