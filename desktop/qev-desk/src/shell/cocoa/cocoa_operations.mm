#include "model/permissions.hpp"
#include "model/window_geometry.hpp"
#include "shell/cocoa/cocoa_shell.hpp"
#include "shell/operations/operations.hpp"

namespace qev::shell::cocoa {

model::Frame frame_of(NSRect rect) {
  return {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
}

namespace {

// Pages see the screens' top-left coordinates: AppKit's start at the
// bottom-left of the primary screen, the first one, with y growing upwards.
WindowPosition top_left(NSRect rect) {
  NSScreen* primary = [NSScreen screens].firstObject;
  model::Frame origin = primary ? frame_of(primary.frame) : model::Frame{};
  model::Point point = model::top_left_position(origin, frame_of(rect));
  return {point.x, point.y};
}

WindowSize size_of(NSRect rect) {
  return {rect.size.width, rect.size.height};
}

Monitor monitor_of(NSScreen* screen) {
  return Monitor{to_std(screen.localizedName), top_left(screen.frame),
                 size_of(screen.frame),        top_left(screen.visibleFrame),
                 size_of(screen.visibleFrame), screen.backingScaleFactor};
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
  if (field) {
    alert.accessoryView = field;
    // The field takes the typing as the alert opens, not its first button.
    [alert layout];
    alert.window.initialFirstResponder = field;
  }
  return alert;
}

}  // namespace

bool CocoaWindowControls::exists() {
  return shell_.window() != nil;
}

std::string CocoaWindowControls::engine_version() {
  NSBundle* webkit = [NSBundle bundleWithIdentifier:@"com.apple.WebKit"];
  id version = [webkit objectForInfoDictionaryKey:@"CFBundleShortVersionString"];
  if (![version isKindOfClass:[NSString class]]) return "WebKit";
  return "WebKit " + to_std(version);
}

std::string CocoaWindowControls::title() {
  return to_std(shell_.window().title);
}

Theme CocoaWindowControls::theme() {
  NSAppearanceName match = [shell_.window().effectiveAppearance
      bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
  return [match isEqualToString:NSAppearanceNameDarkAqua] ? Theme::dark : Theme::light;
}

WindowPosition CocoaWindowControls::inner_position() {
  NSWindow* window = shell_.window();
  return top_left([window contentRectForFrameRect:window.frame]);
}

WindowSize CocoaWindowControls::inner_size() {
  NSWindow* window = shell_.window();
  return size_of([window contentRectForFrameRect:window.frame]);
}

WindowPosition CocoaWindowControls::outer_position() {
  return top_left(shell_.window().frame);
}

WindowSize CocoaWindowControls::outer_size() {
  return size_of(shell_.window().frame);
}

double CocoaWindowControls::scale_factor() {
  return shell_.window().backingScaleFactor;
}

std::optional<Monitor> CocoaWindowControls::current_monitor() {
  NSScreen* screen = shell_.window().screen;
  if (!screen) return std::nullopt;
  return monitor_of(screen);
}

std::optional<Monitor> CocoaWindowControls::primary_monitor() {
  NSScreen* screen = [NSScreen screens].firstObject;
  if (!screen) return std::nullopt;
  return monitor_of(screen);
}

std::vector<Monitor> CocoaWindowControls::monitors() {
  std::vector<Monitor> all;
  NSArray<NSScreen*>* screens = [NSScreen screens];
  for (NSUInteger i = 0; i < screens.count; ++i) all.push_back(monitor_of(screens[i]));
  return all;
}

WindowPosition CocoaWindowControls::cursor_position() {
  NSPoint cursor = [NSEvent mouseLocation];
  return top_left(NSMakeRect(cursor.x, cursor.y, 0, 0));
}

bool CocoaWindowControls::focused() {
  return shell_.window().isKeyWindow;
}

bool CocoaWindowControls::maximized() {
  return shell_.window().isZoomed;
}

bool CocoaWindowControls::minimized() {
  return shell_.window().isMiniaturized;
}

bool CocoaWindowControls::fullscreen() {
  return shell_.fullscreen();
}

bool CocoaWindowControls::visible() {
  return shell_.window().isVisible;
}

// The page dialogs are sheets: while one is attached the window takes no input.
bool CocoaWindowControls::enabled() {
  return shell_.window().attachedSheet == nil;
}

bool CocoaWindowControls::decorated() {
  return (shell_.window().styleMask & NSWindowStyleMaskTitled) != 0;
}

bool CocoaWindowControls::closable() {
  return (shell_.window().styleMask & NSWindowStyleMaskClosable) != 0;
}

// The zoom button zooms only a window that can be resized.
bool CocoaWindowControls::maximizable() {
  return resizable();
}

bool CocoaWindowControls::minimizable() {
  return (shell_.window().styleMask & NSWindowStyleMaskMiniaturizable) != 0;
}

bool CocoaWindowControls::resizable() {
  return (shell_.window().styleMask & NSWindowStyleMaskResizable) != 0;
}

bool CocoaWindowControls::always_on_top() {
  return shell_.window().level > NSNormalWindowLevel;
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

// The web view's frame in the content view, measured from its top-left.
WindowPosition CocoaWindowControls::webview_position() {
  WKWebView* view = shell_.view();
  NSView* host = view.superview;
  NSRect frame = view.frame;
  if (!host || host.isFlipped) return {frame.origin.x, frame.origin.y};
  return {frame.origin.x, host.bounds.size.height - (frame.origin.y + frame.size.height)};
}

WindowSize CocoaWindowControls::webview_size() {
  return size_of(shell_.view().frame);
}

// WebKit has no public call that opens its inspector in the window: the page
// becomes inspectable from Safari's Develop menu, and stops being so, closing
// an open inspector, on the next toggle.
void CocoaWindowControls::toggle_devtools() {
  WKWebView* view = shell_.view();
  view.inspectable = !view.inspectable;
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

namespace {}  // namespace

model::AskingFrame asking(WKFrameInfo* frame) {
  return {origin_of(frame.securityOrigin), static_cast<bool>(frame.isMainFrame)};
}

std::string origin_of(WKSecurityOrigin* origin) {
  return acl::origin_text(to_std(origin.protocol), to_std(origin.host),
                          static_cast<int>(origin.port));
}

std::string origin_of(NSURLProtectionSpace* space) {
  return acl::origin_text(to_std(space.protocol), to_std(space.host), static_cast<int>(space.port));
}

void run_page_alert(CocoaShell& shell, WKFrameInfo* frame, NSString* message, void (^done)(void)) {
  run_page_script_dialog(shell, asking(frame), ScriptDialogKind::alert, to_std(message),
                         std::nullopt, [done](ScriptDialogAnswer) { done(); });
}

void run_page_confirm(CocoaShell& shell, WKFrameInfo* frame, NSString* message,
                      void (^done)(BOOL)) {
  run_page_script_dialog(shell, asking(frame), ScriptDialogKind::confirm, to_std(message),
                         std::nullopt,
                         [done](ScriptDialogAnswer answer) { done(answer.confirmed); });
}

void run_page_prompt(CocoaShell& shell, WKFrameInfo* frame, NSString* prompt,
                     NSString* _Nullable default_text, void (^done)(NSString* _Nullable)) {
  run_page_script_dialog(
      shell, asking(frame), ScriptDialogKind::prompt, to_std(prompt), to_std(default_text),
      [done](ScriptDialogAnswer answer) { done(answer.text ? to_ns(*answer.text) : nil); });
}

// A page's file input: an open panel of the one page dialog; nil when
// cancelled, while another dialog is open, or for a refused origin.
void run_page_file_chooser(CocoaShell& shell, WKFrameInfo* frame, bool multiple, bool directories,
                           void (^done)(NSArray<NSURL*>* _Nullable)) {
  if (!shell.native_ui_voice(asking(frame))) {
    done(nil);
    return;
  }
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
