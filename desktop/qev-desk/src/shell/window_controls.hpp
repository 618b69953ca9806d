#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qev::shell {

// Logical pixels (points on the Mac), top-left screen coordinates.
struct WindowSize {
  double width = 0, height = 0;
};
struct WindowPosition {
  double x = 0, y = 0;
};

struct Monitor {
  std::string name;
  WindowPosition position;
  WindowSize size;
  WindowPosition work_position;  // without panels, docks and menu bars
  WindowSize work_size;
  double scale_factor = 1;
};

enum class Theme { light, dark };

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

// The main window and its web view as the operations pages call see them.
// Main thread; each backend implements it with its own toolkit. Queries are
// only asked while the window exists.
class WindowControls {
 public:
  virtual ~WindowControls() = default;

  virtual bool exists() = 0;
  // The web engine's name and version, as the page-side shell's version.
  virtual std::string engine_version() = 0;
  virtual std::string title() = 0;
  virtual Theme theme() = 0;
  // The content area, without the frame.
  virtual WindowPosition inner_position() = 0;
  virtual WindowSize inner_size() = 0;
  // The whole window with its frame.
  virtual WindowPosition outer_position() = 0;
  virtual WindowSize outer_size() = 0;
  virtual double scale_factor() = 0;
  // The monitor showing most of the window; nullopt when none can be told.
  virtual std::optional<Monitor> current_monitor() = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual std::vector<Monitor> monitors() = 0;
  virtual WindowPosition cursor_position() = 0;
  virtual bool focused() = 0;
  virtual bool maximized() = 0;
  virtual bool minimized() = 0;
  virtual bool fullscreen() = 0;
  virtual bool visible() = 0;
  virtual bool enabled() = 0;  // false while a modal dialog holds the window
  virtual bool decorated() = 0;
  virtual bool closable() = 0;
  virtual bool maximizable() = 0;
  virtual bool minimizable() = 0;
  virtual bool resizable() = 0;
  virtual bool always_on_top() = 0;
  virtual void start_dragging() = 0;
  virtual void toggle_maximize() = 0;

  // The web view inside the window, relative to the window's content area.
  virtual WindowPosition webview_position() = 0;
  virtual WindowSize webview_size() = 0;
  // Opens the engine's inspector, or closes it when it is open.
  virtual void toggle_devtools() = 0;

  // Shows the box or file dialog as the one page dialog. `done` runs exactly
  // once, on the main thread: with what the user chose, or as cancelled when
  // the dialog goes otherwise (the application ending). False, and `done`
  // never run, when another dialog is open.
  virtual bool message_box(const MessageBox& box, std::function<void(MessageBoxAnswer)> done) = 0;
  virtual bool file_dialog(FileDialogKind kind, const std::string& title,
                           std::function<void(std::optional<std::string> path)> done) = 0;
};

}  // namespace qev::shell
