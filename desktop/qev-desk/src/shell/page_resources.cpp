/*
 * Holds the native objects that pages own in a table keyed by a numeric id, each tagged with the
 * document that added it and with its kind. Adding checks a per-document bound and a whole-table
 * bound. Every lookup or close treats an id belonging to another document as unknown. A
 * per-document count is kept beside the table and must change with each insertion and removal.
 */
#include "shell/page_resources.hpp"

#include <vector>

namespace qev::shell {
namespace {

std::string unknown(ResourceId id) {
  return "Unknown resource " + std::to_string(id) + ": this page holds no resource with that id";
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
  // Reached only for a value outside the listed kinds, since the switch returns for each of them.
  return "a resource";
}

ResourceId PageResources::add(const std::string& document, ResourceKind kind,
                              std::shared_ptr<void> object) {
  if (count(document) >= kPerDocument)
    throw OperationError("Too many resources: a page may hold " + std::to_string(kPerDocument) +
                         "; release some first");
  if (held_.size() >= kTotal)
    throw OperationError("Too many resources: the window's pages hold " + std::to_string(kTotal) +
                         "; release some first");
  // Ids come from a counter that only grows, so a closed id is not handed out again.
  ResourceId id = next_++;
  held_.emplace(id, Held{document, kind, std::move(object)});
  ++per_document_[document];
  return id;
}

std::shared_ptr<void> PageResources::find(std::string_view document, ResourceId id,
                                          ResourceKind kind) const {
  auto it = held_.find(id);
  // An id held by another document gets the same message as an id that was never issued.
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
  forget(it->second.document);
  held_.erase(it);
}

void PageResources::forget(const std::string& document) {
  auto it = per_document_.find(document);
  // The count entry is erased when it reaches zero, and count() reads a missing entry as zero.
  if (it != per_document_.end() && --it->second == 0) per_document_.erase(it);
}

std::size_t PageResources::count(std::string_view document) const {
  auto it = per_document_.find(document);
  return it == per_document_.end() ? 0 : it->second;
}

void PageResources::release_document(std::string_view document) {
  // Objects are moved here and destroyed only when this vector leaves scope, after the erase, so
  // anything their release calls back into finds a consistent table.
  std::vector<std::shared_ptr<void>> released;
  if (auto it = per_document_.find(document); it != per_document_.end()) per_document_.erase(it);
  std::erase_if(held_, [&](auto& entry) {
    if (entry.second.document != document) return false;
    released.push_back(std::move(entry.second.object));
    return true;
  });
}

void PageResources::release_all() {
  // Swapping first leaves held_ empty before the old entries are destroyed at the end of the
  // function.
  std::map<ResourceId, Held> released;
  released.swap(held_);
  per_document_.clear();
}

}  // namespace qev::shell
