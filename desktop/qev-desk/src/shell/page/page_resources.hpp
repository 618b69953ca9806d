#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/operation_error.hpp"

namespace qev::shell {

enum class ResourceKind { image, menu, menu_item, tray_icon };
using ResourceId = std::uint32_t;

// The native resources pages hold (images, menus and their items, tray
// icons), by id. Each belongs to the document that created it: another
// document cannot name it, and it goes when its document goes. A resource's
// native side is released by its object's destructor, when the last holder
// lets go. Bounded in count and in bytes (an image's pixels, a menu item's
// text), per document and for the window; bytes are charged as a resource is
// made or grows and refunded as it goes. Main thread.
class PageResources {
 public:
  static constexpr std::size_t kPerDocument = 4096;
  static constexpr std::size_t kTotal = 16384;
  // Two images of the largest size a page may make (4096 × 4096 RGBA, 64 MiB
  // each) per page, four in the window: what a desk needs for pictures and
  // icons many times over, and with the engine's own memory still well under
  // a gigabyte.
  static constexpr std::size_t kBytesPerDocument = std::size_t{128} << 20;
  static constexpr std::size_t kBytesTotal = std::size_t{256} << 20;

  // The new id; OperationError past a bound, nothing charged.
  ResourceId add(const std::string& document, ResourceKind kind, std::shared_ptr<void> object,
                 std::size_t bytes = 0);
  // OperationError when `bytes` more would not fit the document's budget or
  // the window's.
  void check_room(std::string_view document, std::size_t bytes) const;
  // The bytes the document may still take, and what refuses more.
  struct Room {
    std::size_t bytes;
    std::string refusal;
  };
  Room room(std::string_view document) const;
  // A held resource now takes `bytes`; OperationError, nothing changed, when
  // that would not fit.
  void recharge(std::string_view document, ResourceId id, std::size_t bytes);
  std::size_t bytes(std::string_view document) const;
  // OperationError when the document holds no resource of that kind with this id.
  template <class T>
  std::shared_ptr<T> get(std::string_view document, ResourceId id, ResourceKind kind) const {
    return std::static_pointer_cast<T>(find(document, id, kind));
  }
  // The kind of a resource the document holds; OperationError when it holds none.
  ResourceKind kind_of(std::string_view document, ResourceId id) const;
  // OperationError when the document holds no resource with this id.
  void close(std::string_view document, ResourceId id);
  // Whether a resource is held, by any document.
  bool holds(ResourceId id) const { return held_.contains(id); }
  std::size_t count(std::string_view document) const;
  void release_document(std::string_view document);
  void release_all();

 private:
  struct Held {
    std::string document;
    ResourceKind kind;
    std::shared_ptr<void> object;
    std::size_t bytes = 0;
  };
  struct Share {
    std::size_t count = 0, bytes = 0;
  };
  std::shared_ptr<void> find(std::string_view document, ResourceId id, ResourceKind kind) const;

  void forget(const Held& held);

  std::map<ResourceId, Held> held_;
  std::map<std::string, Share, std::less<>> per_document_;
  std::size_t total_bytes_ = 0;
  ResourceId next_ = 1;
};

std::string_view resource_kind_name(ResourceKind kind);

}  // namespace qev::shell
