#include "model/window_geometry.hpp"
#include "shell/cocoa/cocoa_shell.hpp"
#include "shell/operations.hpp"

namespace qev::shell::cocoa {
namespace {

app::Frame frame_of(NSRect rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

NSAlert* alert_for(const MessageBox& box, NSTextField* _Nullable field) {
  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = to_ns(box.message);
  alert.window.title = to_ns(box.title);
  switch (box.buttons) {
    case Buttons::ok:
      [alert addButtonWithTitle:@"OK"];
      break;
    case Buttons::yes_no:
      [alert addButtonWithTitle:@"Yes"];
      [alert addButtonWithTitle:@"No"];
      break;
    case Buttons::ok_cancel:
      [alert addButtonWithTitle:@"OK"];
      [alert addButtonWithTitle:@"Cancel"];
      break;
  }
  if (field) alert.accessoryView = field;
  return alert;
}

}  // namespace

bool CocoaWindowControls::exists() {
  return shell_.window() != nil;
}

std::string CocoaWindowControls::title() {
  return to_std(shell_.window().title);
}

WindowSize CocoaWindowControls::inner_size() {
  NSWindow* window = shell_.window();
  NSSize size = [window contentRectForFrameRect:window.frame].size;
  return {size.width, size.height};
}

WindowPosition CocoaWindowControls::outer_position() {
  NSWindow* window = shell_.window();
  NSScreen* screen = window.screen ?: [NSScreen mainScreen];
  if (!screen) return {window.frame.origin.x, window.frame.origin.y};
  app::Point point = app::top_left_position(frame_of(screen.frame), frame_of(window.frame));
  return {point.x, point.y};
}

bool CocoaWindowControls::focused() {
  return shell_.window().isKeyWindow;
}

bool CocoaWindowControls::maximized() {
  return shell_.window().isZoomed;
}

bool CocoaWindowControls::fullscreen() {
  return shell_.fullscreen();
}

bool CocoaWindowControls::visible() {
  return shell_.window().isVisible;
}

// Drags with the press of the left button that started the call, while it is
// still held.
void CocoaWindowControls::start_dragging() {
  NSEvent* press = shell_.mouse_down();
  if (press && ([NSEvent pressedMouseButtons] & 1) != 0)
    [shell_.window() performWindowDragWithEvent:press];
}

void CocoaWindowControls::toggle_maximize() {
  [shell_.window() zoom:nil];
}

bool CocoaWindowControls::message_box(const MessageBox& box,
                                      std::function<void(MessageBoxAnswer)> done) {
  NSTextField* field = nil;
  if (box.input) {
    field = [NSTextField textFieldWithString:to_ns(*box.input)];
    field.frame = NSMakeRect(0, 0, 260, 24);
  }
  return show_page_dialog(shell_, alert_for(box, field), [done, field](NSModalResponse response) {
    MessageBoxAnswer answer{response == NSAlertFirstButtonReturn};
    if (field && answer.accepted) answer.input = to_std(field.stringValue);
    done(std::move(answer));
  });
}

bool CocoaWindowControls::file_dialog(FileDialogKind kind, const std::string& title,
                                      std::function<void(std::optional<std::string>)> done) {
  NSSavePanel* dialog;
  if (kind == FileDialogKind::open) {
    NSOpenPanel* chooser = [NSOpenPanel openPanel];
    chooser.canChooseFiles = YES;
    chooser.canChooseDirectories = NO;
    chooser.allowsMultipleSelection = NO;
    dialog = chooser;
  } else {
    dialog = [NSSavePanel savePanel];
  }
  // A sheet shows no title bar: the title goes where the panel shows text.
  dialog.message = to_ns(title);
  return show_page_dialog(shell_, dialog, [done, dialog](NSModalResponse response) {
    std::optional<std::string> path;
    if (response == NSModalResponseOK && dialog.URL) path = to_std(dialog.URL.path);
    done(std::move(path));
  });
}

void run_page_alert(CocoaShell& shell, NSString* message, void (^done)(void)) {
  run_script_dialog(shell.window_controls(), shell.config(), ScriptDialogKind::alert,
                    to_std(message), std::nullopt, [done](ScriptDialogAnswer) { done(); });
}

void run_page_confirm(CocoaShell& shell, NSString* message, void (^done)(BOOL)) {
  run_script_dialog(shell.window_controls(), shell.config(), ScriptDialogKind::confirm,
                    to_std(message), std::nullopt,
                    [done](ScriptDialogAnswer answer) { done(answer.confirmed); });
}

void run_page_prompt(CocoaShell& shell, NSString* prompt, NSString* _Nullable default_text,
                     void (^done)(NSString* _Nullable)) {
  run_script_dialog(shell.window_controls(), shell.config(), ScriptDialogKind::prompt,
                    to_std(prompt), to_std(default_text), [done](ScriptDialogAnswer answer) {
                      done(answer.text ? to_ns(*answer.text) : nil);
                    });
}

// A page's file input: an open panel of the one page dialog; nil when
// cancelled or while another dialog is open.
void run_page_file_chooser(CocoaShell& shell, bool multiple, bool directories,
                           void (^done)(NSArray<NSURL*>* _Nullable)) {
  NSOpenPanel* chooser = [NSOpenPanel openPanel];
  chooser.canChooseFiles = YES;
  chooser.canChooseDirectories = directories;
  chooser.allowsMultipleSelection = multiple;
  bool shown = show_page_dialog(shell, chooser, [done, chooser](NSModalResponse response) {
    done(response == NSModalResponseOK ? chooser.URLs : nil);
  });
  if (!shown) done(nil);
}

}  // namespace qev::shell::cocoa
