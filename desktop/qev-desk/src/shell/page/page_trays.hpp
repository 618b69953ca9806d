#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/page/page_resources.hpp"
#include "shell/page/tray_icon_folder.hpp"
#include "shell/tray_controls.hpp"

namespace qev::shell {

// One tray icon a page holds, as a resource of its document. Its native icon
// goes with it: closing the resource, or the document going, takes it off
// the screen.
class PageTray {
 public:
  explicit PageTray(TrayLook look) : look_(std::move(look)) {}

  const TrayLook& look() const { return look_; }
  // Applies `edit` to what the icon shows. When the native icon cannot show
  // the result (OperationError), nothing changes.
  void change(const std::function<void(TrayLook&)>& edit);

 private:
  friend class PageTrays;
  TrayLook look_;
  std::unique_ptr<NativeTray> native_;  // none where the desktop has no tray
};

struct TrayClick {
  std::string id;
  ResourceId rid = 0;
  TrayButton button = TrayButton::left;
};
// The payload of the page event "tray": {"id", "rid", "button"}.
std::string tray_click_json(const TrayClick& click);

// The window's tray icons by the ids pages give them. An id names one live
// icon in the window, whichever document holds it; a page finds and removes
// only its own. Main thread.
class PageTrays {
 public:
  static constexpr std::size_t kPerWindow = 16;

  PageTrays(std::string icon_parent, std::function<void(const TrayClick&)> clicked)
      : own_folder_(std::move(icon_parent)), clicked_(std::move(clicked)) {}

  struct Added {
    ResourceId rid;
    std::string id;
  };
  // A new icon held by `owner`; `id` is made up when absent. OperationError
  // for an id a live icon has, past the bound, or when the backend fails.
  Added add(PageResources& resources, TrayControls& controls, const std::string& owner,
            std::optional<std::string> id, TrayLook look);
  // The owner's icon with this id.
  std::optional<ResourceId> find(std::string_view owner, std::string_view id);
  // Closes the owner's icon with this id; false when it holds none.
  bool remove(PageResources& resources, std::string_view owner, std::string_view id);
  std::size_t live();

 private:
  struct Entry {
    std::string owner;
    ResourceId rid;
    std::weak_ptr<PageTray> tray;
  };
  void forget_gone();
  std::string made_up_id();

  TrayIconFolder own_folder_;
  std::function<void(const TrayClick&)> clicked_;
  std::map<std::string, Entry, std::less<>> by_id_;
  std::size_t next_made_up_ = 1;
};

}  // namespace qev::shell
