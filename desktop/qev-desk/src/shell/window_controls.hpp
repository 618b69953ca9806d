#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qev::shell {

struct WindowSize {
  double width = 0, height = 0;
};
struct WindowPosition {
  double x = 0, y = 0;
};

enum class Buttons { ok, ok_cancel, yes_no };

// A message, question or confirmation box; with `input`, a text field holding
// that text (the pages' prompts).
struct MessageBox {
  std::string title;
  std::string message;
  Buttons buttons = Buttons::ok;
  std::optional<std::string> input;
};
struct MessageBoxAnswer {
  bool accepted = false;  // OK or Yes
  std::string input;
};

enum class FileDialogKind { open, save };

// The main window as the operations pages call see it. Main thread; each
// backend implements it with its own toolkit. Queries are only asked while
// the window exists.
class WindowControls {
 public:
  virtual ~WindowControls() = default;

  virtual bool exists() = 0;
  virtual std::string title() = 0;
  virtual WindowSize inner_size() = 0;
  // Top-left corner, in top-left screen coordinates.
  virtual WindowPosition outer_position() = 0;
  virtual bool focused() = 0;
  virtual bool maximized() = 0;
  virtual bool fullscreen() = 0;
  virtual bool visible() = 0;
  virtual void start_dragging() = 0;
  virtual void toggle_maximize() = 0;

  // Shows the box or file dialog as the one page dialog. `done` runs exactly
  // once, on the main thread: with what the user chose, or as cancelled when
  // the dialog goes otherwise (the application ending). False, and `done`
  // never run, when another dialog is open.
  virtual bool message_box(const MessageBox& box, std::function<void(MessageBoxAnswer)> done) = 0;
  virtual bool file_dialog(FileDialogKind kind, const std::string& title,
                           std::function<void(std::optional<std::string> path)> done) = 0;
};

}  // namespace qev::shell
