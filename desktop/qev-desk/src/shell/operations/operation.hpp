#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "core/image.hpp"
#include "core/json_text.hpp"
#include "model/page_call.hpp"
#include "shell/operations/operation_args.hpp"
#include "shell/page/page_listeners.hpp"
#include "shell/shell.hpp"
#include "shell/window_controls.hpp"

namespace qev::shell {

class BaseShell;

// One shell operation call from an admitted page.
struct OperationRequest {
  BaseShell& shell;
  const model::PageCall& call;
  const OperationArgs& args;
  std::shared_ptr<Responder> responder;

  // The calling document, which will own what the call creates. OperationError
  // when it cannot hold anything: gone, or a frame past the bound.
  const std::string& owner() const;
};

// Runs on the main thread; answers through the request's responder, at once
// or later. An OperationError thrown before it answers becomes the rejection.
using Operation = std::function<void(OperationRequest&)>;
using OperationTable = std::map<std::string, Operation, std::less<>>;

// An operation that answers at once with what `read` returns.
Operation answer_now(std::function<nlohmann::json(OperationRequest&)> read);

// A query or action on the window; null once the window is gone.
Operation on_window(std::function<nlohmann::json(WindowControls&)> read);

// Whole numbers read as integers, as pages expect of pixel sizes.
nlohmann::json number(double value);

// Adds a listener for the calling document, which must be the window's top
// one (events reach only it), under the page's handler key ("handler").
ListenerId add_listener(OperationRequest& request, ListenerKind kind, std::string event);

// Menus and tray icons show a page's image at most this many pixels a side:
// twice the largest they are drawn at.
inline constexpr std::uint32_t kIconSide = 64;
// The icon as menus and tray icons show it: the page's image itself when it
// is that small, else a copy scaled down once, on an image worker, so that no
// rebuild of a menu and no icon file has to handle the large one on the main
// thread. `show` runs on the main thread with it (null for none) and answers
// the call; an OperationError from it becomes the rejection.
void with_shown_icon(OperationRequest& request, std::shared_ptr<const image::Image> icon,
                     std::function<void(std::shared_ptr<const image::Image>)> show);

// Each area of the table adds its operations.
void add_application_operations(OperationTable& table);
void add_event_operations(OperationTable& table);
void add_image_operations(OperationTable& table);
void add_menu_operations(OperationTable& table);
void add_path_operations(OperationTable& table);
void add_resource_operations(OperationTable& table);
void add_tray_operations(OperationTable& table);
void add_webview_operations(OperationTable& table);
void add_window_operations(OperationTable& table);
void add_dialog_operations(OperationTable& table);

}  // namespace qev::shell
