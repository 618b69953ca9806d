/*
 * Registers the web view operations. The window has at most one web view, so the list holds one
 * entry or none. The geometry and devtools operations go straight to the window controls through
 * on_window.
 */
#include "shell/base_shell.hpp"
#include "shell/operations/geometry_json.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {

using nlohmann::json;

// The window has one web view, labelled like the window.
void add_webview_operations(OperationTable& table) {
  table.emplace("webview.list", answer_now([](OperationRequest& request) {
                  json views = json::array();
                  const std::string& label = request.shell.config().window.label;
                  // Only when the window exists; otherwise the answer is an empty array.
                  if (request.shell.window_controls().exists())
                    views.push_back({{"label", label}, {"window", label}});
                  return views;
                }));
  table.emplace("webview.position",
                on_window([](WindowControls& w) { return position_json(w.webview_position()); }));
  table.emplace("webview.size",
                on_window([](WindowControls& w) { return size_json(w.webview_size()); }));
  table.emplace("webview.toggle_devtools", on_window([](WindowControls& w) {
                  w.toggle_devtools();
                  return json();
                }));
}

}  // namespace qev::shell
