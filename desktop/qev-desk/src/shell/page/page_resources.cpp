/*
 * Keeps a table of held objects by id, with one count-and-bytes share per document and a byte
 * total for the window. `add` checks the count bounds, then the byte room, and only then takes an
 * id and charges. `recharge` moves a held resource's charge up or down. `close`,
 * `release_document` and `release_all` refund what they remove and let go of the objects only
 * after the tables are updated, because destroying an object may call back into this store.
 */
#include "shell/page/page_resources.hpp"

#include <algorithm>
#include <vector>

namespace qev::shell {
namespace {

std::string unknown(ResourceId id) {
  return "Unknown resource " + std::to_string(id) + ": this page holds no resource with that id";
}

std::string page_full() {
  // The budget shifted right by 20 gives whole MiB: 128 << 20 >> 20 is 128.
  return "Too much memory: a page may hold " +
         std::to_string(PageResources::kBytesPerDocument >> 20) +
         " MiB of images and menus; release some first";
}

std::string window_full() {
  return "Too much memory: the window's pages hold " +
         std::to_string(PageResources::kBytesTotal >> 20) +
         " MiB of images and menus; release some first";
}

}  // namespace

std::string_view resource_kind_name(ResourceKind kind) {
  switch (kind) {
    case ResourceKind::image:
      return "an image";
    case ResourceKind::menu:
      return "a menu";
    case ResourceKind::menu_item:
      return "a menu item";
    case ResourceKind::tray_icon:
      return "a tray icon";
  }
  return "a resource";
}

ResourceId PageResources::add(const std::string& document, ResourceKind kind,
                              std::shared_ptr<void> object, std::size_t bytes) {
  // The count bounds are checked before the byte room, and all checks come before any change, so a
  // refused add charges nothing and takes no id.
  if (count(document) >= kPerDocument)
    throw OperationError("Too many resources: a page may hold " + std::to_string(kPerDocument) +
                         "; release some first");
  if (held_.size() >= kTotal)
    throw OperationError("Too many resources: the window's pages hold " + std::to_string(kTotal) +
                         "; release some first");
  check_room(document, bytes);
  // Ids come from a counter starting at 1 and are taken only once every check has passed.
  ResourceId id = next_++;
  held_.emplace(id, Held{document, kind, std::move(object), bytes});
  Share& share = per_document_[document];
  ++share.count;
  share.bytes += bytes;
  total_bytes_ += bytes;
  return id;
}

PageResources::Room PageResources::room(std::string_view document) const {
  // Each headroom is clamped at zero by `min`. Example: the document holds 100 MiB, so the page
  // has 28 left; the window holds 240, so it has 16. The window is the smaller, so its room and
  // its refusal are returned. On a tie the page's refusal is returned.
  std::size_t page = kBytesPerDocument - std::min(bytes(document), kBytesPerDocument);
  std::size_t window = kBytesTotal - std::min(total_bytes_, kBytesTotal);
  if (page <= window) return {page, page_full()};
  return {window, window_full()};
}

void PageResources::check_room(std::string_view document, std::size_t more) const {
  // `min` keeps the subtraction from wrapping if usage were ever over budget: the headroom is then
  // 0 and any `more` above zero is refused. A `more` of 0 always passes.
  if (more > kBytesPerDocument - std::min(bytes(document), kBytesPerDocument))
    throw OperationError(page_full());
  if (more > kBytesTotal - std::min(total_bytes_, kBytesTotal)) throw OperationError(window_full());
}

void PageResources::recharge(std::string_view document, ResourceId id, std::size_t now) {
  auto it = held_.find(id);
  if (it == held_.end() || it->second.document != document) throw OperationError(unknown(id));
  Held& held = it->second;
  // Only growth is checked, and before anything changes, so a refusal leaves all three counts as
  // they were; shrinking always succeeds.
  if (now > held.bytes) check_room(document, now - held.bytes);
  // A document holding this id has a share, because `add` creates it and `forget` drops it only
  // when the count reaches zero, so this `find` is not checked against `end()`.
  Share& share = per_document_.find(document)->second;
  // Both `share.bytes` and the total include `held.bytes`, so subtracting it first cannot wrap.
  share.bytes = share.bytes - held.bytes + now;
  total_bytes_ = total_bytes_ - held.bytes + now;
  held.bytes = now;
}

std::size_t PageResources::bytes(std::string_view document) const {
  auto it = per_document_.find(document);
  return it == per_document_.end() ? 0 : it->second.bytes;
}

std::shared_ptr<void> PageResources::find(std::string_view document, ResourceId id,
                                          ResourceKind kind) const {
  auto it = held_.find(id);
  if (it == held_.end() || it->second.document != document) throw OperationError(unknown(id));
  if (it->second.kind != kind)
    throw OperationError("Resource " + std::to_string(id) + " is not " +
                         std::string(resource_kind_name(kind)));
  return it->second.object;
}

ResourceKind PageResources::kind_of(std::string_view document, ResourceId id) const {
  auto it = held_.find(id);
  if (it == held_.end() || it->second.document != document) throw OperationError(unknown(id));
  return it->second.kind;
}

void PageResources::close(std::string_view document, ResourceId id) {
  auto it = held_.find(id);
  if (it == held_.end() || it->second.document != document) throw OperationError(unknown(id));
  // The object may release native things that call back in here: drop it
  // after the table is consistent again.
  std::shared_ptr<void> object = std::move(it->second.object);
  // `forget` reads the entry's document and bytes, so it must run before `erase`; the moved-out
  // object is destroyed at return, after both.
  forget(it->second);
  held_.erase(it);
}

void PageResources::forget(const Held& held) {
  total_bytes_ -= held.bytes;
  auto it = per_document_.find(held.document);
  // The window total is refunded even when the document has no share.
  if (it == per_document_.end()) return;
  it->second.bytes -= held.bytes;
  // A share is dropped when its count reaches zero, so `per_document_` lists only documents
  // holding something, and `count` and `bytes` return 0 for the rest.
  if (--it->second.count == 0) per_document_.erase(it);
}

std::size_t PageResources::count(std::string_view document) const {
  auto it = per_document_.find(document);
  return it == per_document_.end() ? 0 : it->second.count;
}

void PageResources::release_document(std::string_view document) {
  // Collects the objects so their destructors run at return, after `held_` and the totals agree.
  std::vector<std::shared_ptr<void>> released;
  // The whole share goes at once; the window total is refunded entry by entry in the loop below.
  if (auto it = per_document_.find(document); it != per_document_.end()) per_document_.erase(it);
  std::erase_if(held_, [&](auto& entry) {
    if (entry.second.document != document) return false;
    total_bytes_ -= entry.second.bytes;
    released.push_back(std::move(entry.second.object));
    return true;
  });
}

void PageResources::release_all() {
  // Swapping empties `held_` at once; the old entries, with their objects, are destroyed at
  // return, after the shares and the total are reset.
  std::map<ResourceId, Held> released;
  released.swap(held_);
  per_document_.clear();
  total_bytes_ = 0;
}

}  // namespace qev::shell
