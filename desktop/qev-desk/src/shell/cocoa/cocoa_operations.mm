#include <nlohmann/json.hpp>

#include <functional>
#include <map>

#include "shell/cocoa/cocoa_shell.hpp"
#include "model/dialog_request.hpp"
#include "model/window_geometry.hpp"

namespace qev::shell::cocoa {
namespace {

using nlohmann::json;

std::string dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

enum class Buttons { ok, yes_no, ok_cancel };

// Message, question and confirmation boxes. Answers true for OK/Yes.
void message_dialog(CocoaShell& shell, const app::DialogRequest& request, Buttons buttons,
                    std::shared_ptr<Responder> responder, bool boolean_answer) {
  NSAlert* dialog = [[NSAlert alloc] init];
  dialog.messageText = to_ns(request.message);
  dialog.window.title = to_ns(request.title.value_or(shell.config().product_name));
  switch (buttons) {
    case Buttons::ok:
      [dialog addButtonWithTitle:@"OK"];
      break;
    case Buttons::yes_no:
      [dialog addButtonWithTitle:@"Yes"];
      [dialog addButtonWithTitle:@"No"];
      break;
    case Buttons::ok_cancel:
      [dialog addButtonWithTitle:@"OK"];
      [dialog addButtonWithTitle:@"Cancel"];
      break;
  }
  bool shown = show_page_dialog(shell, dialog, [responder, boolean_answer](NSModalResponse answer) {
    bool yes = answer == NSAlertFirstButtonReturn;
    responder->resolve(boolean_answer ? dump(yes) : "null");
  });
  if (!shown) responder->reject(std::string(app::kDialogBusy));
}

enum class FileAction { open, save };

void file_dialog(CocoaShell& shell, const app::DialogRequest& request, FileAction action,
                 std::shared_ptr<Responder> responder) {
  NSSavePanel* dialog;
  if (action == FileAction::open) {
    NSOpenPanel* chooser = [NSOpenPanel openPanel];
    chooser.canChooseFiles = YES;
    chooser.canChooseDirectories = NO;
    chooser.allowsMultipleSelection = NO;
    dialog = chooser;
  } else {
    dialog = [NSSavePanel savePanel];
  }
  // A sheet shows no title bar: the title goes where the panel shows text.
  dialog.message = to_ns(request.title.value_or(""));
  bool shown = show_page_dialog(shell, dialog, [responder, dialog](NSModalResponse response) {
    json answer = nullptr;
    if (response == NSModalResponseOK && dialog.URL) answer = to_std(dialog.URL.path);
    responder->resolve(dump(answer));
  });
  if (!shown) responder->reject(std::string(app::kDialogBusy));
}

using Operation =
    std::function<void(CocoaShell&, const app::DialogRequest&, std::shared_ptr<Responder>)>;

app::Frame frame_of(NSRect rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

json size_of(NSWindow* window) {
  NSSize size = [window contentRectForFrameRect:window.frame].size;
  return {{"width", size.width}, {"height", size.height}};
}

json position_of(NSWindow* window) {
  NSScreen* screen = window.screen ?: [NSScreen mainScreen];
  if (!screen) return {{"x", window.frame.origin.x}, {"y", window.frame.origin.y}};
  app::Point point = app::top_left_position(frame_of(screen.frame), frame_of(window.frame));
  return {{"x", point.x}, {"y", point.y}};
}

// Drags with the press of the left button that started the call, while it is
// still held.
void start_dragging(CocoaShell& shell, NSWindow* window) {
  NSEvent* press = shell.mouse_down();
  if (press && ([NSEvent pressedMouseButtons] & 1) != 0) [window performWindowDragWithEvent:press];
}

// Window queries answer at once; dialogs answer when the user does.
const std::map<std::string, Operation>& operations() {
  auto answer = [](std::function<json(CocoaShell&)> read) -> Operation {
    return [read](CocoaShell& shell, const app::DialogRequest&,
                  std::shared_ptr<Responder> responder) { responder->resolve(dump(read(shell))); };
  };
  auto on_window = [answer](std::function<json(NSWindow*)> read) {
    return answer([read](CocoaShell& shell) {
      NSWindow* window = shell.window();
      return window ? read(window) : json();
    });
  };
  static const std::map<std::string, Operation> table{
      {"app.name", answer([](CocoaShell& s) { return json(s.config().product_name); })},
      {"app.version", answer([](CocoaShell& s) { return json(s.config().version); })},
      {"app.identifier", answer([](CocoaShell& s) { return json(s.config().identifier); })},
      {"window.title", on_window([](NSWindow* w) { return json(to_std(w.title)); })},
      {"window.inner_size", on_window(size_of)},
      {"window.outer_position", on_window(position_of)},
      {"window.is_focused", on_window([](NSWindow* w) { return json(bool(w.isKeyWindow)); })},
      {"window.is_maximized", on_window([](NSWindow* w) { return json(bool(w.isZoomed)); })},
      {"window.is_fullscreen", answer([](CocoaShell& s) { return json(s.fullscreen()); })},
      {"window.is_visible", on_window([](NSWindow* w) { return json(bool(w.isVisible)); })},
      {"window.start_dragging", answer([](CocoaShell& s) {
         if (NSWindow* window = s.window()) start_dragging(s, window);
         return json();
       })},
      {"window.toggle_maximize", on_window([](NSWindow* w) {
         [w zoom:nil];
         return json();
       })},
      {"dialog.message", [](CocoaShell& s, const app::DialogRequest& a,
                            auto r) { message_dialog(s, a, Buttons::ok, r, false); }},
      {"dialog.ask", [](CocoaShell& s, const app::DialogRequest& a,
                        auto r) { message_dialog(s, a, Buttons::yes_no, r, true); }},
      {"dialog.confirm", [](CocoaShell& s, const app::DialogRequest& a,
                            auto r) { message_dialog(s, a, Buttons::ok_cancel, r, true); }},
      {"dialog.open", [](CocoaShell& s, const app::DialogRequest& a,
                         auto r) { file_dialog(s, a, FileAction::open, r); }},
      {"dialog.save", [](CocoaShell& s, const app::DialogRequest& a,
                         auto r) { file_dialog(s, a, FileAction::save, r); }},
  };
  return table;
}

NSAlert* page_alert(NSString* message, bool with_cancel) {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = message;
  [alert addButtonWithTitle:@"OK"];
  if (with_cancel) [alert addButtonWithTitle:@"Cancel"];
  return alert;
}

}  // namespace

void run_operation(CocoaShell& shell, const std::string& name, const std::string& args_json,
                   std::shared_ptr<Responder> responder) {
  auto it = operations().find(name);
  if (it == operations().end()) {
    responder->reject("Command " + name + " not found");
    return;
  }
  it->second(shell, app::read_dialog_request(args_json), std::move(responder));
}

// The pages' own alert, confirm and prompt are page dialogs too: while
// another one is open they answer at once as dismissed.
void run_page_alert(CocoaShell& shell, NSString* message, void (^done)(void)) {
  if (!show_page_dialog(shell, page_alert(message, false), [done](NSModalResponse) { done(); }))
    done();
}

void run_page_confirm(CocoaShell& shell, NSString* message, void (^done)(BOOL)) {
  bool shown = show_page_dialog(shell, page_alert(message, true), [done](NSModalResponse answer) {
    done(answer == NSAlertFirstButtonReturn);
  });
  if (!shown) done(NO);
}

void run_page_prompt(CocoaShell& shell, NSString* prompt, NSString* _Nullable default_text,
                     void (^done)(NSString* _Nullable)) {
  NSAlert* alert = page_alert(prompt, true);
  NSTextField* field = [NSTextField textFieldWithString:default_text ?: @""];
  field.frame = NSMakeRect(0, 0, 260, 24);
  alert.accessoryView = field;
  bool shown = show_page_dialog(shell, alert, [done, field](NSModalResponse answer) {
    done(answer == NSAlertFirstButtonReturn ? field.stringValue : nil);
  });
  if (!shown) done(nil);
}

}  // namespace qev::shell::cocoa
