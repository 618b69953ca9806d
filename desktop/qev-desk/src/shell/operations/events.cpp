#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

std::string event_name(const OperationRequest& request) {
  std::string event = request.args.text("event");
  check_event_name(event);
  return event;
}

// The payload travels on as JSON; absent is null.
std::string payload(const OperationRequest& request) {
  return request.args.has("payload") ? json_text(request.args.value("payload")) : "null";
}

}  // namespace

// Pages emit events to each other; the window "main" is the one target with
// listeners, so an event for another target reaches no one.
void add_event_operations(OperationTable& table) {
  table.emplace("event.listen", answer_now([](OperationRequest& request) {
                  return json(add_listener(request, ListenerKind::page_event, event_name(request)));
                }));
  table.emplace("event.unlisten", answer_now([](OperationRequest& request) {
                  request.shell.session().listeners().unlisten(
                      request.call.document,
                      static_cast<ListenerId>(request.args.integer("id", 1, UINT32_MAX)));
                  return json();
                }));
  table.emplace("event.emit", answer_now([](OperationRequest& request) {
                  request.shell.emit_to_pages(ListenerKind::page_event, event_name(request),
                                              payload(request));
                  return json();
                }));
  table.emplace("event.emit_to", answer_now([](OperationRequest& request) {
                  std::string target = request.args.text("target");
                  std::string event = event_name(request);
                  if (target == request.shell.config().window.label)
                    request.shell.emit_to_pages(ListenerKind::page_event, event, payload(request));
                  return json();
                }));
}

}  // namespace qev::shell
