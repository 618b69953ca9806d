#include "core/text.hpp"
#include "model/dialog_request.hpp"
#include "shell/base_shell.hpp"
#include "shell/operations/operation.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell {
namespace {

Buttons buttons_named(const std::optional<std::string>& name) {
  if (!name || *name == "ok") return Buttons::ok;
  if (*name == "ok_cancel") return Buttons::ok_cancel;
  if (*name == "yes_no") return Buttons::yes_no;
  throw OperationError(
      "Invalid argument `options.buttons`: expected \"ok\", \"ok_cancel\" or \"yes_no\"");
}

// A message box answers null; a question or confirmation true for Yes/OK.
void message(OperationRequest& request) {
  model::DialogRequest asked = model::read_dialog_request(request.call.args);
  Buttons buttons = buttons_named(asked.buttons);
  const Config& config = request.shell.config();
  MessageBox box{bounded_dialog_text(asked.title.value_or(config.product_name)),
                 bounded_dialog_text(asked.message), buttons};
  bool shown = request.shell.window_controls().message_box(
      box, [responder = request.responder, buttons](MessageBoxAnswer answer) {
        responder->resolve(buttons == Buttons::ok ? "null" : json_text(answer.accepted));
      });
  if (!shown) request.responder->reject(std::string(model::kDialogBusy));
}

Operation file(FileDialogKind kind) {
  return [kind](OperationRequest& request) {
    model::DialogRequest asked = model::read_dialog_request(request.call.args);
    bool shown = request.shell.window_controls().file_dialog(
        kind, bounded_dialog_text(asked.title.value_or("")),
        [responder = request.responder](std::optional<std::string> path) {
          responder->resolve(path ? json_text(*path) : "null");
        });
    if (!shown) request.responder->reject(std::string(model::kDialogBusy));
  };
}

}  // namespace

void add_dialog_operations(OperationTable& table) {
  table.emplace("dialog.message", message);
  table.emplace("dialog.open", file(FileDialogKind::open));
  table.emplace("dialog.save", file(FileDialogKind::save));
}

std::string bounded_text(std::string_view text, std::size_t max_bytes) {
  static constexpr std::string_view kEllipsis = "…";
  if (text.size() <= max_bytes) return std::string(text);
  return std::string(text::utf8_head(text, max_bytes - kEllipsis.size())) + std::string(kEllipsis);
}

std::string bounded_dialog_text(std::string_view text) {
  return bounded_text(text, kMaxDialogText);
}

namespace {

void show_script_dialog(WindowControls& window, std::string title, ScriptDialogKind kind,
                        std::string message, std::optional<std::string> default_text,
                        std::function<void(ScriptDialogAnswer)> done) {
  MessageBox box{bounded_dialog_text(title), bounded_dialog_text(message),
                 kind == ScriptDialogKind::alert ? Buttons::ok : Buttons::ok_cancel};
  if (kind == ScriptDialogKind::prompt) box.input = bounded_dialog_text(default_text.value_or(""));
  bool shown = window.message_box(box, [kind, done](MessageBoxAnswer answer) {
    ScriptDialogAnswer result{answer.accepted};
    if (kind == ScriptDialogKind::prompt && answer.accepted) result.text = std::move(answer.input);
    done(std::move(result));
  });
  if (!shown) done(ScriptDialogAnswer{});
}

}  // namespace

void run_script_dialog(WindowControls& window, const Config& config, ScriptDialogKind kind,
                       std::string message, std::optional<std::string> default_text,
                       std::function<void(ScriptDialogAnswer)> done) {
  show_script_dialog(window, config.product_name, kind, std::move(message), std::move(default_text),
                     std::move(done));
}

void run_page_script_dialog(BaseShell& shell, const std::optional<model::AskingFrame>& asking,
                            ScriptDialogKind kind, std::string message,
                            std::optional<std::string> default_text,
                            std::function<void(ScriptDialogAnswer)> done) {
  std::optional<std::string> voice = shell.native_ui_voice(asking);
  if (!voice) {
    done(ScriptDialogAnswer{});
    return;
  }
  std::string title = voice->empty() ? shell.config().product_name : *voice + " says";
  show_script_dialog(shell.window_controls(), std::move(title), kind, std::move(message),
                     std::move(default_text), std::move(done));
}

}  // namespace qev::shell
