#include "core/paths.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

std::shared_ptr<const image::Image> icon(OperationRequest& request) {
  if (!request.args.has("icon")) return nullptr;
  return request.shell.session().resources().get<const image::Image>(
      request.call.document, request.args.resource("icon"), ResourceKind::image);
}

// An operation that changes one of the caller's tray icons, {rid, ...}.
Operation change(std::function<void(OperationRequest&, TrayLook&)> edit) {
  return answer_now([edit = std::move(edit)](OperationRequest& request) {
    auto tray = request.shell.session().resources().get<PageTray>(
        request.call.document, request.args.resource(), ResourceKind::tray_icon);
    tray->change([&](TrayLook& look) { edit(request, look); });
    return json();
  });
}

Operation set_flag(bool TrayLook::*flag) {
  return change([flag](OperationRequest& request, TrayLook& look) {
    look.*flag = request.args.boolean("value");
  });
}

Operation set_text(std::optional<std::string> TrayLook::*field, std::string key) {
  return change([field, key](OperationRequest& request, TrayLook& look) {
    look.*field = request.args.optional_text(key);
  });
}

// A menu the page built, or a submenu item of one; null takes the menu away.
std::optional<menu::Item> tray_menu(OperationRequest& request) {
  if (!request.args.has("menu")) return std::nullopt;
  PageMenus& menus = request.shell.menus();
  auto node = menus.container(request.call.document, request.args.resource("menu"));
  return menus.snapshot(*node);
}

std::optional<std::string> icon_folder(OperationRequest& request) {
  std::optional<std::string> path = request.args.optional_text("path");
  if (path && !paths::is_absolute(*path))
    throw OperationError("The tray icon's temporary folder must be an absolute path, not \"" +
                         *path + "\"");
  return path;
}

}  // namespace

void add_tray_operations(OperationTable& table) {
  table.emplace("tray.new", answer_now([](OperationRequest& request) {
                  const OperationArgs& args = request.args;
                  TrayLook look;
                  look.icon = icon(request);
                  look.icon_is_template = args.optional_boolean("icon_as_template").value_or(false);
                  look.title = args.optional_text("title");
                  look.tooltip = args.optional_text("tooltip");
                  look.visible = args.optional_boolean("visible").value_or(true);
                  look.menu_on_left_click =
                      args.optional_boolean("show_menu_on_left_click").value_or(true);
                  look.menu = tray_menu(request);
                  BaseShell& shell = request.shell;
                  PageTrays::Added added =
                      shell.trays().add(shell.session().resources(), shell.tray_controls(),
                                        request.owner(), args.optional_text("id"), std::move(look));
                  return json{{"rid", added.rid}, {"id", added.id}};
                }));
  table.emplace("tray.get_by_id", answer_now([](OperationRequest& request) {
                  auto rid =
                      request.shell.trays().find(request.call.document, request.args.text("id"));
                  return rid ? json(*rid) : json();
                }));
  table.emplace(
      "tray.remove_by_id", answer_now([](OperationRequest& request) {
        return json(request.shell.trays().remove(request.shell.session().resources(),
                                                 request.call.document, request.args.text("id")));
      }));
  table.emplace("tray.set_icon", change([](OperationRequest& request, TrayLook& look) {
                  look.icon = icon(request);
                }));
  table.emplace("tray.set_menu", change([](OperationRequest& request, TrayLook& look) {
                  look.menu = tray_menu(request);
                }));
  table.emplace("tray.set_icon_as_template", set_flag(&TrayLook::icon_is_template));
  table.emplace("tray.set_title", set_text(&TrayLook::title, "title"));
  table.emplace("tray.set_tooltip", set_text(&TrayLook::tooltip, "tooltip"));
  table.emplace("tray.set_visible", set_flag(&TrayLook::visible));
  table.emplace("tray.set_temp_dir_path", change([](OperationRequest& request, TrayLook& look) {
                  look.icon_folder = icon_folder(request);
                }));
  // Both spellings of the one setting are in use.
  table.emplace("tray.set_show_menu_on_left_click", set_flag(&TrayLook::menu_on_left_click));
  table.emplace("tray.set_menu_on_left_click", set_flag(&TrayLook::menu_on_left_click));
}

}  // namespace qev::shell
