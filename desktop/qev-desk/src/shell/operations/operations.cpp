/*
 * Dispatches a page call by name to its registered operation and lists the registered names.
 * run_operation rejects an unknown name before parsing anything. Otherwise it parses the arguments
 * and runs the operation, turning an OperationError from either step into a rejection.
 */
#include "shell/operations/operations.hpp"

#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

const OperationTable& operations() {
  // Built once on first use and read-only afterwards; if two areas add the same name, emplace
  // keeps the first.
  static const OperationTable table = [] {
    OperationTable built;
    add_application_operations(built);
    add_event_operations(built);
    add_image_operations(built);
    add_menu_operations(built);
    add_path_operations(built);
    add_resource_operations(built);
    add_tray_operations(built);
    add_webview_operations(built);
    add_window_operations(built);
    add_dialog_operations(built);
    return built;
  }();
  return table;
}

}  // namespace

std::vector<std::string> operation_names() {
  std::vector<std::string> names;
  for (const auto& [name, operation] : operations()) names.push_back(name);
  return names;
}

void run_operation(BaseShell& shell, const model::PageCall& call,
                   std::shared_ptr<Responder> responder) {
  auto it = operations().find(call.name);
  if (it == operations().end()) {
    responder->reject("Command " + call.name + " not found");
    return;
  }
  try {
    OperationArgs args(call.args);
    OperationRequest request{shell, call, args, responder};
    it->second(request);
  } catch (const OperationError& error) {
    responder->reject(error.what());
  }
}

}  // namespace qev::shell
