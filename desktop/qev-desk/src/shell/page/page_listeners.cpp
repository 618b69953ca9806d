/*
 * Keeps the pages' event listeners in a map from id to listener and builds the deliveries for an
 * event. listen admits a listener within the per-document bound. audience groups the matching
 * handlers by document, and event_delivery turns one group into the JSON detail handed to the
 * delivery function. unlisten and drop_document remove entries; unlisten removes only for the
 * owning document.
 */
#include "shell/page/page_listeners.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/json_text.hpp"

namespace qev::shell {

EventDelivery event_delivery(const EventAudience& audience, std::string_view event,
                             std::string_view payload_json) {
  // The handlers are written as a JSON array and the name is escaped by json_string. The payload
  // goes in as given, so it must already be JSON text. Example: handlers {3,7}, event "a" and
  // payload "1" give {"handlers":[3,7],"event":"a","payload":1}.
  return {audience.document, "{\"handlers\":" + json_text(nlohmann::json(audience.handlers)) +
                                 ",\"event\":" + json_string(event) +
                                 ",\"payload\":" + std::string(payload_json) + "}"};
}

void check_event_name(std::string_view event) {
  auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_' || c == '.';
  };
  // "app:ready" passes; "a b" fails on the space; a name of 257 characters fails on length.
  if (event.empty() || event.size() > PageListeners::kMaxEventName ||
      !std::all_of(event.begin(), event.end(), allowed))
    throw OperationError(
        "Invalid event name: use 1 to 256 letters, digits, \"-\", \"/\", \":\", \"_\" or \".\"");
}

ListenerId PageListeners::listen(const std::string& document, ListenerKind kind, std::string event,
                                 std::int64_t handler) {
  // This document's listeners are counted by scanning every entry. Once it holds kPerDocument
  // (1024), the next listen is refused.
  auto owned = std::count_if(listeners_.begin(), listeners_.end(),
                             [&](const auto& entry) { return entry.second.document == document; });
  if (static_cast<std::size_t>(owned) >= kPerDocument)
    throw OperationError("Too many listeners: a page may have " + std::to_string(kPerDocument));
  // Ids are handed out in increasing order starting from 1.
  ListenerId id = next_++;
  listeners_.emplace(id, Listener{document, kind, std::move(event), handler});
  return id;
}

void PageListeners::unlisten(std::string_view document, ListenerId id) {
  auto it = listeners_.find(id);
  // Only the owning document removes a listener; another document's id, or one already gone, is
  // ignored.
  if (it != listeners_.end() && it->second.document == document) listeners_.erase(it);
}

std::vector<EventAudience> PageListeners::audience(ListenerKind kind,
                                                   std::string_view event) const {
  std::vector<EventAudience> result;
  // The map runs in id order. Within a document, handlers come in the order they were added, and
  // documents come in the order of their first matching listener.
  for (const auto& [id, listener] : listeners_) {
    if (listener.kind != kind || listener.event != event) continue;
    // Clang before 16 cannot capture a structured binding.
    const std::string& document = listener.document;
    auto same = [&](const EventAudience& a) { return a.document == document; };
    auto it = std::find_if(result.begin(), result.end(), same);
    // A document's first matching listener opens its entry.
    if (it == result.end()) it = result.insert(result.end(), EventAudience{listener.document, {}});
    it->handlers.push_back(listener.handler);
  }
  return result;
}

void PageListeners::drop_document(std::string_view document) {
  std::erase_if(listeners_, [&](const auto& entry) { return entry.second.document == document; });
}

}  // namespace qev::shell
