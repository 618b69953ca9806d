#include "shell/operations.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>

#include "core/text.hpp"
#include "model/dialog_request.hpp"

namespace qev::shell {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Whole numbers read as integers, as pages expect of pixel sizes.
json number(double value) {
  double whole = std::round(value);
  return whole == value ? json(static_cast<long long>(whole)) : json(value);
}

struct Request {
  WindowControls& window;
  const Config& config;
  std::string_view args_json;
  std::shared_ptr<Responder> responder;
};
using Operation = std::function<void(Request&)>;

// Message boxes answer null; questions and confirmations true for Yes/OK.
Operation box(Buttons buttons, bool boolean_answer) {
  return [buttons, boolean_answer](Request& request) {
    app::DialogRequest asked = app::read_dialog_request(request.args_json);
    MessageBox message{bounded_dialog_text(asked.title.value_or(request.config.product_name)),
                       bounded_dialog_text(asked.message), buttons};
    bool shown = request.window.message_box(
        message, [responder = request.responder, boolean_answer](MessageBoxAnswer answer) {
          responder->resolve(boolean_answer ? dump(answer.accepted) : "null");
        });
    if (!shown) request.responder->reject(std::string(app::kDialogBusy));
  };
}

Operation file(FileDialogKind kind) {
  return [kind](Request& request) {
    app::DialogRequest asked = app::read_dialog_request(request.args_json);
    bool shown = request.window.file_dialog(
        kind, bounded_dialog_text(asked.title.value_or("")),
        [responder = request.responder](std::optional<std::string> path) {
          responder->resolve(path ? dump(*path) : "null");
        });
    if (!shown) request.responder->reject(std::string(app::kDialogBusy));
  };
}

// Facts and window queries answer at once; null once the window is gone.
Operation answer(std::function<json(const Config&)> read) {
  return [read](Request& request) { request.responder->resolve(dump(read(request.config))); };
}

Operation on_window(std::function<json(WindowControls&)> read) {
  return [read](Request& request) {
    json result = request.window.exists() ? read(request.window) : json();
    request.responder->resolve(dump(result));
  };
}

const std::map<std::string, Operation, std::less<>>& operations() {
  static const std::map<std::string, Operation, std::less<>> table{
      {"app.name", answer([](const Config& c) { return json(c.product_name); })},
      {"app.version", answer([](const Config& c) { return json(c.version); })},
      {"app.identifier", answer([](const Config& c) { return json(c.identifier); })},
      {"window.title", on_window([](WindowControls& w) { return json(w.title()); })},
      {"window.inner_size", on_window([](WindowControls& w) {
         WindowSize size = w.inner_size();
         return json{{"width", number(size.width)}, {"height", number(size.height)}};
       })},
      {"window.outer_position", on_window([](WindowControls& w) {
         WindowPosition position = w.outer_position();
         return json{{"x", number(position.x)}, {"y", number(position.y)}};
       })},
      {"window.is_focused", on_window([](WindowControls& w) { return json(w.focused()); })},
      {"window.is_maximized", on_window([](WindowControls& w) { return json(w.maximized()); })},
      {"window.is_fullscreen", on_window([](WindowControls& w) { return json(w.fullscreen()); })},
      {"window.is_visible", on_window([](WindowControls& w) { return json(w.visible()); })},
      {"window.start_dragging", on_window([](WindowControls& w) {
         w.start_dragging();
         return json();
       })},
      {"window.toggle_maximize", on_window([](WindowControls& w) {
         w.toggle_maximize();
         return json();
       })},
      {"dialog.message", box(Buttons::ok, false)},
      {"dialog.ask", box(Buttons::yes_no, true)},
      {"dialog.confirm", box(Buttons::ok_cancel, true)},
      {"dialog.open", file(FileDialogKind::open)},
      {"dialog.save", file(FileDialogKind::save)},
  };
  return table;
}

}  // namespace

std::string bounded_dialog_text(std::string_view text) {
  static constexpr std::string_view kEllipsis = "…";
  if (text.size() <= kMaxDialogText) return std::string(text);
  return std::string(text::utf8_head(text, kMaxDialogText - kEllipsis.size())) +
         std::string(kEllipsis);
}

void run_operation(WindowControls& window, const Config& config, std::string_view name,
                   std::string_view args_json, std::shared_ptr<Responder> responder) {
  auto it = operations().find(name);
  if (it == operations().end()) {
    responder->reject("Command " + std::string(name) + " not found");
    return;
  }
  Request request{window, config, args_json, std::move(responder)};
  it->second(request);
}

void run_script_dialog(WindowControls& window, const Config& config, ScriptDialogKind kind,
                       std::string message, std::optional<std::string> default_text,
                       std::function<void(ScriptDialogAnswer)> done) {
  MessageBox box{config.product_name, bounded_dialog_text(message),
                 kind == ScriptDialogKind::alert ? Buttons::ok : Buttons::ok_cancel};
  if (kind == ScriptDialogKind::prompt) box.input = bounded_dialog_text(default_text.value_or(""));
  bool shown = window.message_box(box, [kind, done](MessageBoxAnswer answer) {
    ScriptDialogAnswer result{answer.accepted};
    if (kind == ScriptDialogKind::prompt && answer.accepted) result.text = std::move(answer.input);
    done(std::move(result));
  });
  if (!shown) done(ScriptDialogAnswer{});
}

}  // namespace qev::shell
