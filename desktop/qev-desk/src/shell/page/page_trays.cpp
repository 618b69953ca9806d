/*
 * Pairs tray icons held as page resources with the ids pages give them. A `PageTray` is owned
 * through `PageResources`; `PageTrays` keeps only weak pointers and drops entries whose tray has
 * gone before each use, so closing the resource or ending its document frees the id. `add` creates
 * the resource first and then the native icon, closing the resource again if the backend fails.
 * `change` edits a copy of the look and keeps it only if the native icon accepted it.
 */
#include "shell/page/page_trays.hpp"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/json_text.hpp"

namespace qev::shell {

void PageTray::change(const std::function<void(TrayLook&)>& edit) {
  // The edit runs on a copy: if it or `show` throws, `look_` stays as it was.
  TrayLook changed = look_;
  edit(changed);
  // Without a native icon only the model changes.
  if (native_) native_->show(changed);
  look_ = std::move(changed);
}

std::string tray_click_json(const TrayClick& click) {
  nlohmann::ordered_json payload{{"id", click.id},
                                 {"rid", click.rid},
                                 {"button", click.button == TrayButton::left ? "left" : "right"}};
  return json_text(payload);
}

PageTrays::Added PageTrays::add(PageResources& resources, TrayControls& controls,
                                const std::string& owner, std::optional<std::string> id,
                                TrayLook look) {
  // Entries of trays already gone are dropped first, so their ids can be reused and the bound
  // counts only live icons.
  forget_gone();
  if (id && id->empty()) throw OperationError("A tray icon's id must not be empty");
  if (id && by_id_.contains(*id))
    throw OperationError("A tray icon with the id \"" + *id + "\" already exists");
  if (by_id_.size() >= kPerWindow)
    throw OperationError("Too many tray icons: a window may show " + std::to_string(kPerWindow) +
                         "; remove one first");
  std::string name = id ? std::move(*id) : made_up_id();
  auto tray = std::make_shared<PageTray>(std::move(look));
  // No bytes are charged; this throws, before any native icon exists, when the page's resource
  // bounds are reached.
  ResourceId rid = resources.add(owner, ResourceKind::tray_icon, tray);
  try {
    // The click handler captures the id and resource id by value and reports them with the button
    // pressed.
    tray->native_ = controls.create(tray->look_, own_folder_, [this, name, rid](TrayButton button) {
      clicked_(TrayClick{name, rid, button});
    });
  } catch (const OperationError&) {
    // Closes the resource just added, so a failed add leaves neither an entry nor a resource
    // charge behind.
    resources.close(owner, rid);
    throw;
  }
  by_id_.emplace(name, Entry{owner, rid, tray});
  return {rid, name};
}

std::optional<ResourceId> PageTrays::find(std::string_view owner, std::string_view id) {
  forget_gone();
  auto it = by_id_.find(id);
  // An icon held by another document is reported as absent, the same as none.
  if (it == by_id_.end() || it->second.owner != owner) return std::nullopt;
  return it->second.rid;
}

bool PageTrays::remove(PageResources& resources, std::string_view owner, std::string_view id) {
  std::optional<ResourceId> rid = find(owner, id);
  if (!rid) return false;
  // `find` has just confirmed the entry exists, so this iterator is valid.
  by_id_.erase(by_id_.find(id));
  resources.close(owner, *rid);
  return true;
}

std::size_t PageTrays::live() {
  forget_gone();
  return by_id_.size();
}

// Icons leave with their resources (closed, or their document gone): their
// ids are free again.
void PageTrays::forget_gone() {
  std::erase_if(by_id_, [](const auto& entry) { return entry.second.tray.expired(); });
}

std::string PageTrays::made_up_id() {
  std::string id;
  // Skips ids already in use: if a page named its icon tray-1 and the counter is at 1, tray-1 is
  // tried and then tray-2.
  do id = "tray-" + std::to_string(next_made_up_++);
  while (by_id_.contains(id));
  return id;
}

}  // namespace qev::shell
