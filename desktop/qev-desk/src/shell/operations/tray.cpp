/*
 * Registers the tray-icon operations a page can call. tray.new builds a TrayLook from the
 * arguments, bounds its texts and snapshots any page menu. It then creates the tray through
 * with_shown_icon's callback and answers {rid, id}. Most setters go through change: they look up
 * the caller's PageTray by resource id and edit its look inside PageTray::change. Titles and
 * tooltips are cut with bounded_text to the label or tooltip limit. tray.new and tray.set_icon
 * answer from a callback through the responder instead of returning a value.
 */
#include "core/paths.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

// If there is no "icon" argument there is no image; otherwise the id is looked up in the calling
// document's resources as an image.
std::shared_ptr<const image::Image> icon(OperationRequest& request) {
  if (!request.args.has("icon")) return nullptr;
  return request.shell.session().resources().get<const image::Image>(
      request.call.document, request.args.resource("icon"), ResourceKind::image);
}

// An operation that changes one of the caller's tray icons, {rid, ...}.
Operation change(std::function<void(OperationRequest&, TrayLook&)> edit) {
  // The tray is looked up fresh on each call as a tray icon of the calling document. The edit also
  // gets the request, so it can read its own arguments.
  return answer_now([edit = std::move(edit)](OperationRequest& request) {
    auto tray = request.shell.session().resources().get<PageTray>(
        request.call.document, request.args.resource(), ResourceKind::tray_icon);
    tray->change([&](TrayLook& look) { edit(request, look); });
    return json();
  });
}

// Builds a setter for one boolean field through a pointer to member; every flag reads its value
// from "value".
Operation set_flag(bool TrayLook::*flag) {
  return change([flag](OperationRequest& request, TrayLook& look) {
    look.*flag = request.args.boolean("value");
  });
}

// An absent key stays absent, so a missing title is kept apart from an empty one; text that is
// present is cut to max_bytes.
std::optional<std::string> shown_text(const OperationArgs& args, const std::string& key,
                                      std::size_t max_bytes) {
  std::optional<std::string> text = args.optional_text(key);
  if (text) text = bounded_text(*text, max_bytes);
  return text;
}

Operation set_text(std::optional<std::string> TrayLook::*field, std::string key,
                   std::size_t max_bytes) {
  // The key and the limit are captured by value, so the operation keeps them after the call that
  // built it returns.
  return change([field, key, max_bytes](OperationRequest& request, TrayLook& look) {
    look.*field = shown_text(request.args, key, max_bytes);
  });
}

// A menu the page built, or a submenu item of one; null takes the menu away.
std::optional<menu::Item> tray_menu(OperationRequest& request) {
  // With no "menu" argument the look gets no menu. Otherwise the menu must be a menu or submenu of
  // the caller, and it is copied by snapshot, so the tray holds a copy of the tree as it is now.
  if (!request.args.has("menu")) return std::nullopt;
  PageMenus& menus = request.shell.menus();
  auto node = menus.container(request.call.document, request.args.resource("menu"));
  return menus.snapshot(*node);
}

std::optional<std::string> icon_folder(OperationRequest& request) {
  std::optional<std::string> path = request.args.optional_text("path");
  // A relative folder is refused and an absent one clears the setting: "tmp/icons" throws,
  // "/tmp/icons" is kept.
  if (path && !paths::is_absolute(*path))
    throw OperationError("The tray icon's temporary folder must be an absolute path, not \"" +
                         *path + "\"");
  return path;
}

}  // namespace

void add_tray_operations(OperationTable& table) {
  // A large icon is scaled down once, off the main thread, before the tray
  // icon is made with it.
  table.emplace("tray.new", [](OperationRequest& request) {
    const OperationArgs& args = request.args;
    request.owner();
    TrayLook look;
    // When their arguments are absent, template mode is off, and the icon is visible and shows its
    // menu on a left click.
    look.icon_is_template = args.optional_boolean("icon_as_template").value_or(false);
    look.title = shown_text(args, "title", kMaxLabelText);
    look.tooltip = shown_text(args, "tooltip", kMaxTooltipText);
    look.visible = args.optional_boolean("visible").value_or(true);
    look.menu_on_left_click = args.optional_boolean("show_menu_on_left_click").value_or(true);
    look.menu = tray_menu(request);
    // The shell goes in by pointer and the responder by shared handle because the callback may run
    // after this handler has returned.
    BaseShell* shell = &request.shell;
    with_shown_icon(request, icon(request),
                    [shell, responder = request.responder, document = request.call.document,
                     id = args.optional_text("id"),
                     look = std::move(look)](std::shared_ptr<const image::Image> shown) mutable {
                      look.icon = std::move(shown);
                      // The tray is added under the owner of the calling document, with the
                      // optional id the page chose. The answer carries both the resource id and
                      // the id that was recorded.
                      PageTrays::Added added =
                          shell->trays().add(shell->session().resources(), shell->tray_controls(),
                                             shell->session().owner(document), id, std::move(look));
                      responder->resolve(json_text(json{{"rid", added.rid}, {"id", added.id}}));
                    });
  });
  table.emplace("tray.get_by_id", answer_now([](OperationRequest& request) {
                  auto rid =
                      request.shell.trays().find(request.call.document, request.args.text("id"));
                  // An unknown id answers null instead of failing.
                  return rid ? json(*rid) : json();
                }));
  table.emplace(
      "tray.remove_by_id", answer_now([](OperationRequest& request) {
        return json(request.shell.trays().remove(request.shell.session().resources(),
                                                 request.call.document, request.args.text("id")));
      }));
  // A large picture is scaled down once, off the main thread, before any
  // icon file is written from it.
  table.emplace("tray.set_icon", [](OperationRequest& request) {
    // This lookup only checks the rid before any icon work starts; its result is dropped.
    request.shell.session().resources().get<PageTray>(
        request.call.document, request.args.resource(), ResourceKind::tray_icon);
    BaseShell* shell = &request.shell;
    with_shown_icon(request, icon(request),
                    [shell, responder = request.responder, document = request.call.document,
                     rid = request.args.resource()](std::shared_ptr<const image::Image> shown) {
                      // The tray is looked up again in the callback instead of being kept from
                      // before, since the icon is prepared in between.
                      auto tray = shell->session().resources().get<PageTray>(
                          document, rid, ResourceKind::tray_icon);
                      tray->change([&](TrayLook& look) { look.icon = shown; });
                      responder->resolve("null");
                    });
  });
  table.emplace("tray.set_menu", change([](OperationRequest& request, TrayLook& look) {
                  look.menu = tray_menu(request);
                }));
  table.emplace("tray.set_icon_as_template", set_flag(&TrayLook::icon_is_template));
  table.emplace("tray.set_title", set_text(&TrayLook::title, "title", kMaxLabelText));
  table.emplace("tray.set_tooltip", set_text(&TrayLook::tooltip, "tooltip", kMaxTooltipText));
  table.emplace("tray.set_visible", set_flag(&TrayLook::visible));
  table.emplace("tray.set_temp_dir_path", change([](OperationRequest& request, TrayLook& look) {
                  look.icon_folder = icon_folder(request);
                }));
  // Both spellings of the one setting are in use.
  table.emplace("tray.set_show_menu_on_left_click", set_flag(&TrayLook::menu_on_left_click));
  table.emplace("tray.set_menu_on_left_click", set_flag(&TrayLook::menu_on_left_click));
}

}  // namespace qev::shell
