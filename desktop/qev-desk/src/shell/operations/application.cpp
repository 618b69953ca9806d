#include <algorithm>
#include <array>
#include <cstdint>

#include "core/bundle.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

// What the application tells its pages about itself.
constexpr std::array kApplicationEvents{"focus", "blur", "shown", "hidden", "theme", "quit"};

Operation fact(std::function<json(const Config&)> read) {
  return answer_now(
      [read = std::move(read)](OperationRequest& r) { return read(r.shell.config()); });
}

// Listeners hear events only in the window's top document, which is where the
// shell delivers them.
std::int64_t handler_key(const OperationRequest& request) {
  if (!request.shell.session().is_top(request.call.document))
    throw OperationError("Listeners can only be added by the window's top document, not a frame");
  return request.args.integer("handler", 1, std::int64_t{1} << 52);
}

}  // namespace

ListenerId add_listener(OperationRequest& request, ListenerKind kind, std::string event) {
  std::int64_t handler = handler_key(request);
  return request.shell.session().listeners().listen(request.owner(), kind, std::move(event),
                                                    handler);
}

void add_application_operations(OperationTable& table) {
  table.emplace("app.name", fact([](const Config& c) { return json(c.product_name); }));
  table.emplace("app.version", fact([](const Config& c) { return json(c.version); }));
  table.emplace("app.identifier", fact([](const Config& c) { return json(c.identifier); }));
  // "app" from the Mac application package, null when run from a build folder.
  table.emplace("app.package_kind", answer_now([](OperationRequest&) {
                  return core::running_bundled() ? json("app") : json();
                }));
  table.emplace("app.shell_version", answer_now([](OperationRequest& r) {
                  return json(r.shell.window_controls().engine_version());
                }));
  table.emplace("app.supports_multiple_windows", fact([](const Config&) { return json(false); }));
  table.emplace("app.listen", answer_now([](OperationRequest& request) {
                  std::string event = request.args.text("event");
                  if (std::find(kApplicationEvents.begin(), kApplicationEvents.end(), event) ==
                      kApplicationEvents.end())
                    throw OperationError(
                        "Unknown application event: expected focus, blur, shown, hidden, theme "
                        "or quit");
                  return json(add_listener(request, ListenerKind::app_event, std::move(event)));
                }));
  table.emplace("app.unlisten", answer_now([](OperationRequest& request) {
                  request.shell.session().listeners().unlisten(
                      request.call.document,
                      static_cast<ListenerId>(request.args.integer("id", 1, UINT32_MAX)));
                  return json();
                }));
}

}  // namespace qev::shell
