#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "shell/operation_error.hpp"

namespace qev::shell {

// Events pages emit to each other, and the application's own (focus, shown,
// theme, quit).
enum class ListenerKind { page_event, app_event };
using ListenerId = std::uint32_t;

// The listeners that hear one event in one document: the keys the page's
// interface gave for its handlers.
struct EventAudience {
  std::string document;
  std::vector<std::int64_t> handlers;
};

// The pages' event listeners, each owned by the document that added it and
// dropped when it goes. Main thread.
class PageListeners {
 public:
  static constexpr std::size_t kPerDocument = 1024;
  static constexpr std::size_t kMaxEventName = 256;

  // OperationError past the bound.
  ListenerId listen(const std::string& document, ListenerKind kind, std::string event,
                    std::int64_t handler);
  // Removing a listener that is gone already is not an error, as in the DOM.
  void unlisten(std::string_view document, ListenerId id);
  std::vector<EventAudience> audience(ListenerKind kind, std::string_view event) const;
  void drop_document(std::string_view document);
  void drop_all() { listeners_.clear(); }

 private:
  struct Listener {
    std::string document;
    ListenerKind kind;
    std::string event;
    std::int64_t handler;
  };
  std::map<ListenerId, Listener> listeners_;
  ListenerId next_ = 1;
};

// One event for the listeners of one document: the arguments of
// kEventDeliveryFunction. `detail` is JSON text, handed over as a string.
struct EventDelivery {
  std::string document;
  std::string detail;
};
EventDelivery event_delivery(const EventAudience& audience, std::string_view event,
                             std::string_view payload_json);

// The body every event runs with, in the bridge world of the window's top
// frame, with `document` and `detail` as its arguments: the same source each
// time, so that the engine keeps one script, not one per event. A document
// that has gone meanwhile gets nothing.
inline constexpr char kEventDeliveryFunction[] =
    "if (window.__qevDeliver) window.__qevDeliver(document, detail);";

// Event names: letters, digits and "-", "/", ":", "_", "."; nothing else, so
// that a name is safe anywhere it shows. OperationError otherwise.
void check_event_name(std::string_view event);

}  // namespace qev::shell
