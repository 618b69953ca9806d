#pragma once

#import <AppKit/AppKit.h>
#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>
#import <WebKit/WebKit.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/main_queue.hpp"
#include "shell/shell.hpp"

NS_ASSUME_NONNULL_BEGIN

namespace qev::shell::cocoa {

enum class LoadEvent { started, committed, finished };

// The macOS backend: one AppKit window holding a WKWebView; the menu lives in
// the menu bar. Objective-C delegates only forward to this class.
class CocoaShell final : public Shell {
 public:
  CocoaShell(const Config& config, Handlers handlers);

  // Main thread. Creates the window and its web view and opens the boot page.
  void create_main_window();
  int exit_status() const { return exit_status_; }
  bool loop_ended() const { return loop_ended_; }
  void end_loop(int status);

  bool has_webview(std::string_view label) override;
  void eval(std::string_view label, std::string script, Audience audience) override;
  void navigate(std::string_view label, std::string url) override;
  std::optional<std::string> pick_folder(std::string title) override;
  bool request_exit(int status) override;
  void move_window(std::string_view label, int x, int y) override;
  void unminimize(std::string_view label) override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  bool install_menu(const menu::MenuBar& menu) override;
  glass::AppKit* _Nullable appkit(std::string_view label) override;

  // Events the window and web-view delegates forward, on the main thread.
  void on_close_requested();
  void on_destroy();
  void on_state(bool fullscreen);
  void on_resize();
  void on_load_changed(LoadEvent event);

  const Config& config() const { return config_; }
  const Handlers& handlers() const { return handlers_; }
  MainQueue& queue() { return queue_; }
  NSWindow* _Nullable window() const { return window_; }
  WKWebView* _Nullable view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  // The last press of the left button in the window.
  NSEvent* _Nullable mouse_down() const { return last_mouse_down_; }

  // Main thread. The one page dialog: taken before a sheet shows, given back
  // when it is gone. `request_exit` ends the open one first.
  bool begin_dialog(NSWindow* sheet);
  void end_dialog();

 private:
  bool is_main(std::string_view label) const { return label == config_.window.label; }
  void destroy_main_window();
  void place_window_buttons();

  const Config& config_;
  Handlers handlers_;
  MainQueue queue_;
  NSWindow* _Nullable window_ = nil;
  WKWebView* _Nullable view_ = nil;
  // AppKit and WebKit hold their delegates and menu targets weakly: the shell keeps them.
  id<NSWindowDelegate> _Nullable window_delegate_ = nil;
  id<WKNavigationDelegate, WKUIDelegate> _Nullable view_delegate_ = nil;
  id _Nullable menu_target_ = nil;
  id _Nullable mouse_monitor_ = nil;
  NSEvent* _Nullable last_mouse_down_ = nil;
  std::unique_ptr<glass::AppKit> appkit_;
  std::string committed_url_;  // the page showing now, not one still loading
  NSWindow* _Nullable open_dialog_ = nil;
  std::atomic<bool> alive_{false};
  bool fullscreen_ = false;
  bool loop_ended_ = false;
  int exit_status_ = 0;
};

// Serves the embedded assets under the application's own scheme.
void register_schemes(CocoaShell& shell, WKWebViewConfiguration* configuration);
// The page command channel: page bridge, relay and message handler.
void register_channel(CocoaShell& shell, WKUserContentController* content);
// Stops the channel once its web view is gone.
void unregister_channel(WKUserContentController* content);
// The main menu built from the core's menu model, and the object that
// receives the actions of the items with an id of their own.
struct MenuBar {
  NSMenu* bar;
  id target;
};
MenuBar build_menu_bar(CocoaShell& shell, const menu::MenuBar& menu);
// Shows `alert` or `panel` as a sheet on the main window, as the one page
// dialog; sheets run no loop of their own. `finish` runs exactly once, on the
// main thread: with the response the user gave, or with NSModalResponseCancel
// when the sheet is ended otherwise (the application ending). False, and
// `finish` never run, when another dialog is open or the window is gone.
bool show_page_dialog(CocoaShell& shell, NSAlert* alert,
                      std::function<void(NSModalResponse response)> finish);
bool show_page_dialog(CocoaShell& shell, NSSavePanel* panel,
                      std::function<void(NSModalResponse response)> finish);
// Runs a shell operation a page asked for (already admitted); answers through `responder`.
void run_operation(CocoaShell& shell, const std::string& name, const std::string& args_json,
                   std::shared_ptr<Responder> responder);
// The pages' own alert, confirm and prompt, as sheets on the main window.
void run_page_alert(CocoaShell& shell, NSString* message, void (^done)(void));
void run_page_confirm(CocoaShell& shell, NSString* message, void (^done)(BOOL));
void run_page_prompt(CocoaShell& shell, NSString* prompt, NSString* _Nullable default_text,
                     void (^done)(NSString* _Nullable));
// The window's AppKit facade for the glass.
std::unique_ptr<glass::AppKit> make_appkit(NSWindow* window);

// Text crossing between C++ and Foundation: UTF-8 both ways.
NSString* to_ns(std::string_view text);
std::string to_std(NSString* _Nullable text);

}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_END
