#pragma once

#import <AppKit/AppKit.h>
#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>
#import <WebKit/WebKit.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/glass.hpp"
#include "model/window_geometry.hpp"
#include "shell/base_shell.hpp"

NS_ASSUME_NONNULL_BEGIN

namespace qev::shell::cocoa {

class CocoaShell;

// Has the main dispatch queue drain the queue.
void schedule_drain(MainQueue& queue);

// The operations' view of the AppKit window.
class CocoaWindowControls final : public WindowControls {
 public:
  explicit CocoaWindowControls(CocoaShell& shell) : shell_(shell) {}

  bool exists() override;
  std::string engine_version() override;
  std::string title() override;
  Theme theme() override;
  WindowPosition inner_position() override;
  WindowSize inner_size() override;
  WindowPosition outer_position() override;
  WindowSize outer_size() override;
  double scale_factor() override;
  std::optional<Monitor> current_monitor() override;
  std::optional<Monitor> primary_monitor() override;
  std::vector<Monitor> monitors() override;
  WindowPosition cursor_position() override;
  bool focused() override;
  bool maximized() override;
  bool minimized() override;
  bool fullscreen() override;
  bool visible() override;
  bool enabled() override;
  bool decorated() override;
  bool closable() override;
  bool maximizable() override;
  bool minimizable() override;
  bool resizable() override;
  bool always_on_top() override;
  void start_dragging() override;
  void toggle_maximize() override;
  WindowPosition webview_position() override;
  WindowSize webview_size() override;
  void toggle_devtools() override;
  bool message_box(const MessageBox& box, std::function<void(MessageBoxAnswer)> done) override;
  bool file_dialog(FileDialogKind kind, const std::string& title,
                   std::function<void(std::optional<std::string> path)> done) override;

 private:
  CocoaShell& shell_;
};

// Tray icons as status items in the menu bar. Icon files are a Linux
// matter: the Mac hands the pixels over directly.
class CocoaTrayControls final : public TrayControls {
 public:
  explicit CocoaTrayControls(CocoaShell& shell) : shell_(shell) {}
  std::unique_ptr<NativeTray> create(const TrayLook& look, TrayIconFolder& own_folder,
                                     std::function<void(TrayButton)> clicked) override;

 private:
  CocoaShell& shell_;
};

// The macOS backend: one AppKit window holding a WKWebView; the menu lives in
// the menu bar. Objective-C delegates only forward to this class.
class CocoaShell final : public BaseShell {
 public:
  CocoaShell(const Config& config, Handlers handlers);

  // Main thread. Creates the window and its web view and opens the boot page.
  void create_main_window();

  void move_window(std::string_view label, int x, int y) override;
  void unminimize(std::string_view label) override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  bool popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                  std::function<void()> done) override;
  WindowControls& window_controls() override { return controls_; }
  TrayControls& tray_controls() override { return tray_controls_; }
  paths::FolderEnvironment folder_environment() const override;

  // Events the window, web-view and application delegates forward, on the
  // main thread.
  void on_destroy();
  // AppKit asks to end the application: true when it may end now, false when
  // the answer follows once the exit path has run.
  bool on_terminate_requested();
  // AppKit ends the application: runs what is left of the exit path and
  // leaves with its status.
  [[noreturn]] void on_will_terminate();
  void on_state(bool fullscreen);
  void on_resize();
  void on_load_changed(LoadEvent event);
  void on_web_process_terminated();
  void on_theme_change();

  NSWindow* _Nullable window() const { return window_; }
  WKWebView* _Nullable view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  // The last press of the left button in the window.
  NSEvent* _Nullable mouse_down() const { return last_mouse_down_; }
  // What receives the clicks on items with an id of their own, in every menu
  // the shell builds: menu items hold their target weakly, so it lives as
  // long as the shell.
  id menu_target() const { return menu_target_; }
  // The page's pop-up menu while it tracks (nil when none), so that an exit
  // can end its tracking loop.
  void popup_opened(NSMenu* _Nullable popup) { open_popup_ = popup; }

 private:
  void evaluate_now(const std::string& script) override;
  void deliver_event_now(const EventDelivery& delivery) override;
  void load_now(const std::string& url) override;
  void reload_now() override;
  void set_document_end_scripts(const std::vector<std::string>& sources) override;
  void close_window() override;
  void close_developer_tools() override;
  void quit_loop() override;
  bool show_menu_bar(const menu::MenuBar& menu) override;
  void show_special_menu(SpecialMenu which, const menu::Item& submenu) override;
  void show_folder_picker(const std::string& title,
                          std::function<void(std::optional<std::string>)> done) override;
  void place_window_buttons();
  // The parts of create_main_window, in order.
  void create_window();
  void create_web_view();
  void connect_signals();
  // The boot page, while an earlier session's website data is cleared.
  void start_first_load();
  // The application events: focus, visibility and theme.
  void watch_application();
  void stop_watching_application();
  void report_visibility();

  CocoaWindowControls controls_{*this};
  CocoaTrayControls tray_controls_{*this};
  NSWindow* _Nullable window_ = nil;
  WKWebView* _Nullable view_ = nil;
  // AppKit and WebKit hold their delegates and menu targets weakly: the shell keeps them.
  id<NSWindowDelegate> _Nullable window_delegate_ = nil;
  id<WKNavigationDelegate, WKUIDelegate> _Nullable view_delegate_ = nil;
  const id menu_target_;
  NSMenu* _Nullable open_popup_ = nil;
  id _Nullable mouse_monitor_ = nil;
  NSEvent* _Nullable last_mouse_down_ = nil;
  std::vector<id<NSObject>> observers_;
  NSView* _Nullable appearance_watcher_ = nil;
  std::unique_ptr<glass::AppKit> appkit_;
  // The scripts every page gets at document start, kept to add back when the
  // document-end scripts are replaced: WebKit removes user scripts only all
  // at once.
  NSArray<WKUserScript*>* page_scripts_ = @[];
  bool fullscreen_ = false;
  bool terminate_pending_ = false;
};

// Serves the embedded assets under the application's own scheme.
void register_schemes(CocoaShell& shell, WKWebViewConfiguration* configuration);
// The page command channel: page bridge, relay and message handler.
void register_channel(CocoaShell& shell, WKUserContentController* content);
// Stops the channel once its web view is gone.
void unregister_channel(WKUserContentController* content);
// A page's window.print(), which WebKit leaves to a delegate method it does
// not publish: the page asks through a message handler of its own instead.
void register_print_requests(CocoaShell& shell, WKUserContentController* content);
void unregister_print_requests(WKUserContentController* content);
// Keeps every frame as still as the system's reduced-motion setting asks.
void follow_system_motion(WKUserContentController* content);
// The shell's one receiver of the actions of items with an id of their own.
id make_menu_target(CocoaShell& shell);
// The main menu built from the core's menu model.
NSMenu* build_menu_bar(CocoaShell& shell, const menu::MenuBar& menu);
// The native menu of a page's submenu: the one in the menu bar when it is
// there, else one of its own.
NSMenu* special_menu(CocoaShell& shell, const menu::Item& submenu);
// A page's picture as an AppKit image `height` points high; nil when empty.
NSImage* _Nullable ns_image(const image::Image& picture, CGFloat height, bool is_template);
// A menu of a page menu's items, clicks as in the menu bar.
NSMenu* build_page_menu(CocoaShell& shell, const menu::Item& menu);
// Pops a menu of `menu`'s items up over the web view and tracks it until it
// closes; false without a window.
bool popup_menu(CocoaShell& shell, const menu::Item& menu, std::optional<BaseShell::MenuPoint> at);
// Shows `alert` or `panel` as a sheet on the main window, as the one page
// dialog; sheets run no loop of their own. `finish` runs exactly once, on the
// main thread: with the response the user gave, or with NSModalResponseCancel
// when the sheet is ended otherwise (the application ending). False, and
// `finish` never run, when another dialog is open or the window is gone.
bool show_page_dialog(CocoaShell& shell, NSAlert* alert,
                      std::function<void(NSModalResponse response)> finish);
bool show_page_dialog(CocoaShell& shell, NSSavePanel* panel,
                      std::function<void(NSModalResponse response)> finish);
// Runs `operation` with its print panel as a sheet, as the one page dialog;
// false when another dialog is open or the window is gone.
bool show_page_dialog(CocoaShell& shell, NSPrintOperation* operation);
// The pages' own alert, confirm and prompt, through the page dialogs, as the
// asking frame's origin allows.
void run_page_alert(CocoaShell& shell, WKFrameInfo* frame, NSString* message, void (^done)(void));
void run_page_confirm(CocoaShell& shell, WKFrameInfo* frame, NSString* message, void (^done)(BOOL));
void run_page_prompt(CocoaShell& shell, WKFrameInfo* frame, NSString* prompt,
                     NSString* _Nullable default_text, void (^done)(NSString* _Nullable));
// A page's file input, through the page dialogs; none for a refused origin.
void run_page_file_chooser(CocoaShell& shell, WKFrameInfo* frame, bool multiple, bool directories,
                           void (^done)(NSArray<NSURL*>* _Nullable));
// The frame that asks for native UI, as the engine names it.
model::AskingFrame asking(WKFrameInfo* frame);
// The origin the engine names for a frame or a sign-in challenge.
std::string origin_of(WKSecurityOrigin* origin);
std::string origin_of(NSURLProtectionSpace* space);
// The window's AppKit facade for the glass; `content` is what glass embeds.
std::unique_ptr<glass::AppKit> make_appkit(NSWindow* window, NSView* content);

// Text crossing between C++ and Foundation: UTF-8 both ways.
NSString* to_ns(std::string_view text);
std::string to_std(NSString* _Nullable text);
// An AppKit rectangle as the window model reads it, in AppKit's coordinates.
model::Frame frame_of(NSRect rect);

}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_END
