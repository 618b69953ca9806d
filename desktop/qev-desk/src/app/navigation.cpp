/*
 * Turns a menu item id into a path and sends the main web view to the desk host's base URL plus
 * that path, quietly doing nothing without a host record, a main view or a parseable URL.
 */
#include "app/navigation.hpp"

#include "host/desk_address.hpp"
#include "model/menu_model.hpp"

namespace qev::app {

void nav(App& app, std::string_view path) {
  auto* host = app.records.get<host::HostState>();
  if (!host) return;
  std::string url = host->base() + std::string(path);
  if (!app.shell || !app.shell->has_webview(kMainLabel)) return;
  if (host::url_problem(url)) return;
  app.shell->navigate(kMainLabel, url);
}

void on_menu_event(App& app, std::string_view item_id) {
  if (auto path = menu::desk_path(item_id)) nav(app, *path);
}

}  // namespace qev::app
