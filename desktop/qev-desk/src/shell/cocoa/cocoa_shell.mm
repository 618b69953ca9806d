#include "shell/cocoa/cocoa_shell.hpp"

#import <dispatch/dispatch.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "core/exit_cleanup.hpp"
#include "core/startup_trace.hpp"
#include "model/glass.hpp"
#include "model/window_geometry.hpp"
#include "shell/cocoa/cocoa_delegates.hpp"
#include "shell/cocoa/cocoa_settings.hpp"
#include "shell/page_bridge.hpp"
#include "shell/shell_front.hpp"

namespace qev::shell::cocoa {
namespace {

NSScreen* _Nullable screen_of(NSWindow* window) {
  if (NSScreen* screen = window.screen) return screen;
  if (NSScreen* screen = [NSScreen mainScreen]) return screen;
  return [NSScreen screens].firstObject;
}

void place_top_left(NSWindow* window, int x, int y) {
  NSScreen* screen = screen_of(window);
  if (!screen) return;
  model::Point point = model::appkit_top_left(frame_of(screen.frame), x, y);
  [window setFrameTopLeftPoint:NSMakePoint(point.x, point.y)];
}

NSColor* colour_of(const model::Rgba& rgba) {
  model::UnitRgba unit = model::unit_rgba(rgba);
  return [NSColor colorWithSRGBRed:unit.red green:unit.green blue:unit.blue alpha:unit.alpha];
}

}  // namespace

NSString* to_ns(std::string_view text) {
  NSString* out = [[NSString alloc] initWithBytes:text.data()
                                           length:text.size()
                                         encoding:NSUTF8StringEncoding];
  return out ? out : @"";
}

std::string to_std(NSString* _Nullable text) {
  if (!text) return {};
  const char* utf8 = text.UTF8String;
  return utf8 ? utf8 : "";
}

CocoaShell::CocoaShell(const Config& config, Handlers handlers)
    : BaseShell(config, std::move(handlers), &schedule_drain),
      menu_target_(make_menu_target(*this)) {}

void CocoaShell::create_main_window() {
  create_window();
  trace::startup_mark("window created");
  create_web_view();
  trace::startup_mark("web view created");
  connect_signals();
  main_window_created();
  start_first_load();
  if (config().window.visible) [window_ makeKeyAndOrderFront:nil];
  report_visibility();
  place_window_buttons();
  [window_ makeFirstResponder:view_];
  trace::startup_mark("window shown");
}

void CocoaShell::create_window() {
  const auto& def = config().window;
  NSWindowStyleMask style = def.decorations ? NSWindowStyleMaskTitled : NSWindowStyleMaskBorderless;
  if (def.closable) style |= NSWindowStyleMaskClosable;
  if (def.minimizable) style |= NSWindowStyleMaskMiniaturizable;
  if (def.resizable) style |= NSWindowStyleMaskResizable;
  if (def.overlay_title_bar) style |= NSWindowStyleMaskFullSizeContentView;
  window_ = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, def.width, def.height)
                                        styleMask:style
                                          backing:NSBackingStoreBuffered
                                            defer:NO];
  window_.releasedWhenClosed = NO;
  window_.title = to_ns(def.title);
  window_.titleVisibility = def.title_hidden ? NSWindowTitleHidden : NSWindowTitleVisible;
  window_.titlebarAppearsTransparent = def.overlay_title_bar;
  window_.contentMinSize = NSMakeSize(def.min_width, def.min_height);
  window_.hasShadow = def.shadow;
  if (def.transparent) {
    window_.opaque = NO;
    window_.backgroundColor = [NSColor clearColor];
  }
  place_top_left(window_, def.x, def.y);
  window_delegate_ = [[QEVWindowDelegate alloc] initWithShell:this];
  window_.delegate = window_delegate_;
}

void CocoaShell::create_web_view() {
  const auto& def = config().window;
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  apply_configuration_settings(configuration);
  register_schemes(*this, configuration);
  WKUserContentController* content = configuration.userContentController;
  for (std::string_view source : page_scripts()) {
    WKUserScript* script =
        [[WKUserScript alloc] initWithSource:to_ns(source)
                               injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                            forMainFrameOnly:NO
                              inContentWorld:[WKContentWorld pageWorld]];
    [content addUserScript:script];
  }
  register_channel(*this, content);
  register_print_requests(*this, content);
  follow_system_motion(content);
  page_scripts_ = content.userScripts;
  NSView* host = window_.contentView;
  view_ = [[WKWebView alloc] initWithFrame:host ? host.bounds : NSZeroRect
                             configuration:configuration];
  view_.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  if (def.transparent) {
    // WebKit keeps the switch for its default white backdrop private: flip
    // it only where this WebKit has it.
    if ([view_ respondsToSelector:NSSelectorFromString(@"_setDrawsBackground:")])
      [view_ setValue:@NO forKey:@"drawsBackground"];
  }
  view_.underPageBackgroundColor = colour_of(def.background);
  [host addSubview:view_];
  appkit_ = make_appkit(window_, view_);
  glass::apply(appkit_.get());
}

void CocoaShell::connect_signals() {
  view_delegate_ = [[QEVViewDelegate alloc] initWithShell:this];
  view_.navigationDelegate = view_delegate_;
  view_.UIDelegate = view_delegate_;
  mouse_monitor_ =
      [NSEvent addLocalMonitorForEventsMatchingMask:NSEventMaskLeftMouseDown
                                            handler:^NSEvent* _Nullable(NSEvent* event) {
                                              if (event.window == window_) last_mouse_down_ = event;
                                              return event;
                                            }];
  watch_application();
}

void CocoaShell::start_first_load() {
  // Nothing an earlier session's hosts left behind (service workers, their
  // caches, the HTTP cache) may answer for the desk: it goes while the boot
  // page, which needs none of it, loads and shows. Cookies and local storage
  // stay.
  NSSet<NSString*>* left = [NSSet setWithArray:@[
    WKWebsiteDataTypeServiceWorkerRegistrations, WKWebsiteDataTypeFetchCache,
    WKWebsiteDataTypeDiskCache, WKWebsiteDataTypeMemoryCache
  ]];
  stale_data_clearing_started();
  [view_.configuration.websiteDataStore removeDataOfTypes:left
                                            modifiedSince:[NSDate distantPast]
                                        completionHandler:^{
                                          stale_data_cleared();
                                        }];
  load_now(boot_page_url());
}

void CocoaShell::watch_application() {
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  NSOperationQueue* main = [NSOperationQueue mainQueue];
  auto observe = [&](NSNotificationName name, id _Nullable sender, void (^block)(void)) {
    observers_.push_back([center addObserverForName:name
                                             object:sender
                                              queue:main
                                         usingBlock:^(NSNotification*) {
                                           block();
                                         }]);
  };
  NSApplication* app = [NSApplication sharedApplication];
  observe(NSApplicationDidBecomeActiveNotification, app, ^{
    application_event("focus");
  });
  observe(NSApplicationDidResignActiveNotification, app, ^{
    application_event("blur");
  });
  for (NSNotificationName name :
       {NSApplicationDidHideNotification, NSApplicationDidUnhideNotification}) {
    observe(name, app, ^{
      report_visibility();
    });
  }
  for (NSNotificationName name :
       {NSWindowDidMiniaturizeNotification, NSWindowDidDeminiaturizeNotification}) {
    observe(name, window_, ^{
      report_visibility();
    });
  }
  QEVAppearanceWatcher* watcher = [[QEVAppearanceWatcher alloc] initWithFrame:NSZeroRect];
  watcher.shell = this;
  [window_.contentView addSubview:watcher];
  appearance_watcher_ = watcher;
  theme_seen(controls_.theme());
}

void CocoaShell::stop_watching_application() {
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  for (id<NSObject> observer : observers_) [center removeObserver:observer];
  observers_.clear();
  [appearance_watcher_ removeFromSuperview];
  appearance_watcher_ = nil;
}

// A hidden application's window and a minimised one are off the screen.
void CocoaShell::report_visibility() {
  if (window_)
    visibility_seen(window_.isVisible && !window_.isMiniaturized &&
                    ![NSApplication sharedApplication].isHidden);
}

void CocoaShell::on_theme_change() {
  if (window_) theme_seen(controls_.theme());
}

void CocoaShell::on_destroy() {
  stop_watching_application();
  main_window_destroyed([this] {
    if (view_) {
      unregister_channel(view_.configuration.userContentController);
      unregister_print_requests(view_.configuration.userContentController);
      view_.navigationDelegate = nil;
      view_.UIDelegate = nil;
    }
    window_.delegate = nil;
    if (mouse_monitor_) [NSEvent removeMonitor:mouse_monitor_];
    mouse_monitor_ = nil;
    last_mouse_down_ = nil;
    appkit_.reset();
    window_ = nil;
    view_ = nil;
  });
}

void CocoaShell::on_state(bool fullscreen) {
  fullscreen_ = fullscreen;
  place_window_buttons();
}

void CocoaShell::on_resize() {
  place_window_buttons();
}

void CocoaShell::on_load_changed(LoadEvent event) {
  std::string committed;
  if (event == LoadEvent::committed && view_) committed = to_std(view_.URL.absoluteString);
  // The glass goes on again with every page, as one effect view.
  if (event == LoadEvent::finished) glass::apply(appkit_.get());
  page_load_changed(event, std::move(committed));
}

// The shell never ends the web content process itself: WebKit reports only
// ends nobody here asked for.
void CocoaShell::on_web_process_terminated() {
  web_process_ended(ProcessEnd::abnormal);
}

// The overlay title bar keeps its buttons at the defined inset. When the
// standard title bar is too short for it, an empty toolbar makes it taller:
// the title bar's own views are AppKit's to size. AppKit lays the buttons out
// again on every resize, so this runs after each one. In full screen the
// title bar lives in a window of its own and stays as it is.
void CocoaShell::place_window_buttons() {
  const auto& def = config().window;
  if (!window_ || !def.overlay_title_bar || fullscreen_) return;
  NSButton* close = [window_ standardWindowButton:NSWindowCloseButton];
  NSView* bar = close.superview;
  if (!close || !bar) return;
  std::vector<NSButton*> buttons;
  std::vector<double> xs;
  for (NSWindowButton kind : {NSWindowCloseButton, NSWindowMiniaturizeButton, NSWindowZoomButton}) {
    if (NSButton* button = [window_ standardWindowButton:kind]) {
      buttons.push_back(button);
      xs.push_back(button.frame.origin.x);
    }
  }
  model::TitleBarLayout layout =
      model::title_bar_layout(window_.frame.size.height, bar.frame.size.height,
                              close.frame.size.height, xs, def.buttons_x, def.buttons_y);
  if (layout.bar_height > bar.frame.size.height) {
    if (window_.toolbar) return;  // no taller title bar to be had
    window_.toolbar = [[NSToolbar alloc] initWithIdentifier:@"qev-title-bar"];
    window_.toolbarStyle = NSWindowToolbarStyleUnified;
    // The title bar is laid out anew around the toolbar.
    place_window_buttons();
    return;
  }
  for (std::size_t i = 0; i < buttons.size(); ++i)
    [buttons[i] setFrameOrigin:NSMakePoint(layout.button_x[i], layout.button_y)];
}

bool CocoaShell::on_terminate_requested() {
  if (loop_ended()) return true;
  // Work posted from inside a main-queue block would wait for the block,
  // which waits in AppKit for the answer: run the exit path here instead.
  if (queue().draining()) {
    exit_now(0);
    return true;
  }
  terminate_pending_ = request_exit(0);
  return !terminate_pending_;
}

void CocoaShell::on_will_terminate() {
  // Only a termination nobody asked us about finds the loop running.
  terminate_pending_ = false;
  if (!loop_ended()) exit_now(exit_status());
  queue().close();
  proc::leave_application(exit_status());
}

void CocoaShell::quit_loop() {
  NSApplication* app = [NSApplication sharedApplication];
  if (terminate_pending_) {
    // AppKit asked first: let it end the application now.
    [app replyToApplicationShouldTerminate:YES];
    return;
  }
  [app stop:nil];
  // stop: takes effect once the loop has handled an event: give it one.
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSZeroPoint
                                modifierFlags:0
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  if (wake) [app postEvent:wake atStart:YES];
}

void CocoaShell::close_window() {
  [open_popup_ cancelTracking];
  [window_ close];
}

// Safari's Web Inspector reaches the view only while it is inspectable.
void CocoaShell::close_developer_tools() {
  if (view_) view_.inspectable = NO;
}

void CocoaShell::evaluate_now(const std::string& script) {
  [view_ evaluateJavaScript:to_ns(script) completionHandler:nil];
}

void CocoaShell::deliver_event_now(const EventDelivery& delivery) {
  [view_ callAsyncJavaScript:to_ns(kEventDeliveryFunction)
                   arguments:@{
                     @"document" : to_ns(delivery.document),
                     @"detail" : to_ns(delivery.detail)
                   }
                     inFrame:nil
              inContentWorld:[WKContentWorld worldWithName:to_ns(kBridgeWorld)]
           completionHandler:nil];
}

void CocoaShell::load_now(const std::string& url) {
  if (NSURL* target = [NSURL URLWithString:to_ns(url)])
    [view_ loadRequest:[NSURLRequest requestWithURL:target]];
}

void CocoaShell::reload_now() {
  [view_ reload];
}

void CocoaShell::set_document_end_scripts(const std::vector<std::string>& sources) {
  WKUserContentController* content = view_.configuration.userContentController;
  [content removeAllUserScripts];
  for (NSUInteger index = 0; index < page_scripts_.count; ++index)
    [content addUserScript:page_scripts_[index]];
  for (const std::string& source : sources) {
    [content
        addUserScript:[[WKUserScript alloc] initWithSource:to_ns(source)
                                             injectionTime:WKUserScriptInjectionTimeAtDocumentEnd
                                          forMainFrameOnly:YES
                                            inContentWorld:[WKContentWorld pageWorld]]];
  }
}

void CocoaShell::show_folder_picker(const std::string& title,
                                    std::function<void(std::optional<std::string>)> done) {
  NSOpenPanel* picker = [NSOpenPanel openPanel];
  picker.message = to_ns(title);
  picker.canChooseFiles = YES;
  picker.canChooseDirectories = NO;
  picker.allowsMultipleSelection = NO;
  picker.allowedContentTypes = @[ UTTypeApplicationBundle ];
  bool shown = show_page_dialog(*this, picker, [done, picker](NSModalResponse response) {
    std::optional<std::string> path;
    NSURL* url = picker.URLs.firstObject;
    if (response == NSModalResponseOK && url) path = to_std(url.path);
    done(std::move(path));
  });
  if (!shown) done(std::nullopt);
}

void CocoaShell::move_window(std::string_view label, int x, int y) {
  if (is_main(label) && window_) place_top_left(window_, x, y);
}

void CocoaShell::unminimize(std::string_view label) {
  if (is_main(label) && window_) [window_ deminiaturize:nil];
}

void CocoaShell::show(std::string_view label) {
  if (!is_main(label) || !window_) return;
  [window_ orderFront:nil];
  report_visibility();
}

void CocoaShell::focus(std::string_view label) {
  if (!is_main(label) || !window_) return;
  [[NSApplication sharedApplication] activate];
  [window_ makeKeyAndOrderFront:nil];
}

bool CocoaShell::show_menu_bar(const menu::MenuBar& menu) {
  [NSApplication sharedApplication].mainMenu =
      build_menu_bar(*this, menu::with_application_quit(menu, menu::Platform::mac));
  return true;
}

void CocoaShell::show_special_menu(SpecialMenu which, const menu::Item& submenu) {
  NSApplication* app = [NSApplication sharedApplication];
  NSMenu* native = special_menu(*this, submenu);
  if (which == SpecialMenu::windows)
    app.windowsMenu = native;
  else
    app.helpMenu = native;
}

// The menu tracks in a loop of its own: the call is answered once it closes.
bool CocoaShell::popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                            std::function<void()> done) {
  if (!cocoa::popup_menu(*this, menu, at)) return false;
  done();
  popup_closed();
  return true;
}

RunResult run(const Config& config, Handlers handlers,
              const std::function<void(std::shared_ptr<Shell>)>& on_created) {
  @autoreleasepool {
    NSApplication* app = [NSApplication sharedApplication];
    if ([NSScreen screens].count == 0) return {1, std::string("no screen to show the window on")};
    [app setActivationPolicy:NSApplicationActivationPolicyRegular];
    trace::startup_mark("toolkit initialised");
    CocoaShell shell(config, std::move(handlers));
    OpenFront front(shell);
    on_created(front.front());
    QEVAppDelegate* delegate = [[QEVAppDelegate alloc] initWithShell:&shell];
    app.delegate = delegate;
    CocoaShell* target = &shell;
    std::vector<dispatch_source_t> signal_sources;
    for (int signal : kExitSignals) {
      std::signal(signal, SIG_IGN);
      dispatch_source_t source =
          dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL, static_cast<uintptr_t>(signal), 0,
                                 dispatch_get_main_queue());
      dispatch_source_set_event_handler(source, ^{
        target->request_exit(0);
      });
      dispatch_resume(source);
      signal_sources.push_back(source);
    }
    shell.create_main_window();
    if (shell.handlers().setup) shell.handlers().setup();
    trace::startup_mark("setup done; event loop starts");
    [app activate];
    if (!shell.loop_ended()) [app run];
    shell.queue().close();
    for (dispatch_source_t source : signal_sources) dispatch_source_cancel(source);
    app.delegate = nil;
    return {shell.exit_status(), std::nullopt};
  }
}

}  // namespace qev::shell::cocoa

namespace qev::shell {
// WebKit on the Mac draws web content in its own GPU process and reads no
// environment of this kind: the application process has nothing to settle.
void prepare_process() {}

void yield_focus_to_running_copy(std::string_view identifier) {
  @autoreleasepool {
    NSApplication* app = [NSApplication sharedApplication];
    NSArray<NSRunningApplication*>* copies =
        [NSRunningApplication runningApplicationsWithBundleIdentifier:cocoa::to_ns(identifier)];
    for (NSUInteger index = 0; index < copies.count; ++index)
      if (copies[index].processIdentifier != getpid())
        [app yieldActivationToApplication:copies[index]];
  }
}

RunResult run(const Config& config, Handlers handlers,
              const std::function<void(std::shared_ptr<Shell>)>& on_created) {
  return cocoa::run(config, std::move(handlers), on_created);
}
}  // namespace qev::shell
