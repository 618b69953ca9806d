/*
 * Registers the window operations, all answered from the single window's controls. Most queries
 * read state through on_window and return JSON. flag builds the boolean queries from a
 * WindowControls member-function pointer, and monitor_or_null turns an absent monitor into null.
 * window.list and window.monitor_from_point check for the window themselves, and the mobile-only
 * queries answer null.
 */
#include "shell/base_shell.hpp"
#include "shell/operations/geometry_json.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

// Makes one operation per boolean query: the member function is called on the window controls and
// its result is answered as a JSON boolean.
Operation flag(bool (WindowControls::*query)()) {
  return on_window([query](WindowControls& w) { return json((w.*query)()); });
}

// Having no monitor answers null instead of an error.
json monitor_or_null(const std::optional<Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : json();
}

}  // namespace

void add_window_operations(OperationTable& table) {
  // The list holds the configured label when the window exists and is empty otherwise.
  table.emplace("window.list", answer_now([](OperationRequest& request) {
                  json labels = json::array();
                  if (request.shell.window_controls().exists())
                    labels.push_back(request.shell.config().window.label);
                  return labels;
                }));
  table.emplace("window.title", on_window([](WindowControls& w) { return json(w.title()); }));
  table.emplace("window.theme", on_window([](WindowControls& w) {
                  // Any theme other than dark is reported as "light".
                  return json(w.theme() == Theme::dark ? "dark" : "light");
                }));
  table.emplace("window.inner_position",
                on_window([](WindowControls& w) { return position_json(w.inner_position()); }));
  table.emplace("window.outer_position",
                on_window([](WindowControls& w) { return position_json(w.outer_position()); }));
  table.emplace("window.inner_size",
                on_window([](WindowControls& w) { return size_json(w.inner_size()); }));
  table.emplace("window.outer_size",
                on_window([](WindowControls& w) { return size_json(w.outer_size()); }));
  table.emplace("window.scale_factor",
                on_window([](WindowControls& w) { return number(w.scale_factor()); }));
  table.emplace("window.current_monitor",
                on_window([](WindowControls& w) { return monitor_or_null(w.current_monitor()); }));
  table.emplace("window.primary_monitor",
                on_window([](WindowControls& w) { return monitor_or_null(w.primary_monitor()); }));
  table.emplace("window.available_monitors", on_window([](WindowControls& w) {
                  json all = json::array();
                  // Each monitor the controls report, in the order they give.
                  for (const Monitor& monitor : w.monitors()) all.push_back(monitor_json(monitor));
                  return all;
                }));
  // This is a plain handler, not wrapped by answer_now or on_window, so it answers through the
  // responder itself. Without a window, or at a point that no monitor covers, it answers null.
  table.emplace("window.monitor_from_point", [](OperationRequest& request) {
    // The point is read from the arguments before the window is checked.
    WindowPosition point{request.args.number("x"), request.args.number("y")};
    WindowControls& window = request.shell.window_controls();
    json found;
    if (window.exists()) found = monitor_or_null(monitor_at(window.monitors(), point));
    request.responder->resolve(json_text(found));
  });
  table.emplace("window.cursor_position",
                on_window([](WindowControls& w) { return position_json(w.cursor_position()); }));
  // A desktop window belongs to no mobile activity or scene.
  table.emplace("window.activity_name", answer_now([](OperationRequest&) { return json(); }));
  table.emplace("window.scene_identifier", answer_now([](OperationRequest&) { return json(); }));
  // Each boolean query below is answered from the matching WindowControls member through flag.
  table.emplace("window.is_focused", flag(&WindowControls::focused));
  table.emplace("window.is_fullscreen", flag(&WindowControls::fullscreen));
  table.emplace("window.is_maximized", flag(&WindowControls::maximized));
  table.emplace("window.is_minimized", flag(&WindowControls::minimized));
  table.emplace("window.is_visible", flag(&WindowControls::visible));
  table.emplace("window.is_enabled", flag(&WindowControls::enabled));
  table.emplace("window.is_decorated", flag(&WindowControls::decorated));
  table.emplace("window.is_closable", flag(&WindowControls::closable));
  table.emplace("window.is_maximizable", flag(&WindowControls::maximizable));
  table.emplace("window.is_minimizable", flag(&WindowControls::minimizable));
  table.emplace("window.is_resizable", flag(&WindowControls::resizable));
  table.emplace("window.is_always_on_top", flag(&WindowControls::always_on_top));
  // Actions answer null once the control has been called.
  table.emplace("window.start_dragging", on_window([](WindowControls& w) {
                  w.start_dragging();
                  return json();
                }));
  table.emplace("window.toggle_maximize", on_window([](WindowControls& w) {
                  w.toggle_maximize();
                  return json();
                }));
}

}  // namespace qev::shell
