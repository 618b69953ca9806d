#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/native_ui.hpp"
#include "model/page_call.hpp"
#include "shell/shell.hpp"
#include "shell/window_controls.hpp"

namespace qev::shell {

class BaseShell;

// Texts a page puts in a dialog are cut to what a person can read, so that no
// page can hold the main thread laying out a book.
inline constexpr std::size_t kMaxDialogText = 16 * 1024;
std::string bounded_dialog_text(std::string_view text);
// The same for what menus and tray icons show: a label or a title fits a
// line, a tooltip a few.
inline constexpr std::size_t kMaxLabelText = 256;
inline constexpr std::size_t kMaxTooltipText = 1024;
// The text cut to `max_bytes` on a character boundary, "…" marking the cut.
std::string bounded_text(std::string_view text, std::size_t max_bytes);

// Runs the shell operation an admitted page asked for, answering through
// `responder`. Unknown names are "not found". Main thread.
void run_operation(BaseShell& shell, const model::PageCall& call,
                   std::shared_ptr<Responder> responder);

// Every operation the shell offers, by name.
std::vector<std::string> operation_names();

// The pages' own alert, confirm and prompt, as boxes of the one page dialog.
// While another dialog is open they answer at once: an alert as dismissed, a
// confirm as false, a prompt as null.
enum class ScriptDialogKind { alert, confirm, prompt };
struct ScriptDialogAnswer {
  bool confirmed = false;
  std::optional<std::string> text;  // prompts: null when cancelled
};
void run_script_dialog(WindowControls& window, const Config& config, ScriptDialogKind kind,
                       std::string message, std::optional<std::string> default_text,
                       std::function<void(ScriptDialogAnswer)> done);
// A frame's script dialog as the frames shown allow it (BaseShell::
// native_ui_voice): none for a refused origin, answered at once as dismissed;
// the box titled with the asking origin when that is not the top page's.
void run_page_script_dialog(BaseShell& shell, const std::optional<model::AskingFrame>& asking,
                            ScriptDialogKind kind, std::string message,
                            std::optional<std::string> default_text,
                            std::function<void(ScriptDialogAnswer)> done);

}  // namespace qev::shell
