#include "shell/cocoa/cocoa_shell.hpp"

using qev::shell::cocoa::CocoaShell;

NS_ASSUME_NONNULL_BEGIN

// Undo and Redo travel the responder chain to the web view like Cut and Copy,
// but AppKit's headers do not declare them.
@protocol QEVUndoActions
- (void)undo:(nullable id)sender;
- (void)redo:(nullable id)sender;
@end

// Receives the items with an id of their own: a page's item (tagged with its
// handle) goes to the page menus, the application's to its menu handler.
@interface QEVMenuTarget : NSObject
- (instancetype)initWithShell:(CocoaShell*)shell;
- (void)itemChosen:(NSMenuItem*)sender;
@end

@implementation QEVMenuTarget {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (void)itemChosen:(NSMenuItem*)sender {
  if (sender.tag > 0) {
    // AppKit leaves the check mark to the target: it shows what the model holds.
    if (auto checked = _shell->menus().chosen(static_cast<qev::shell::ResourceId>(sender.tag)))
      sender.state = *checked ? NSControlStateValueOn : NSControlStateValueOff;
    return;
  }
  id item_id = sender.representedObject;
  if (![item_id isKindOfClass:[NSString class]] || !_shell->handlers().menu_event) return;
  _shell->handlers().menu_event(qev::shell::cocoa::to_std(item_id));
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

using menu::Standard;

// AppKit's own action for each standard item; nil targets travel the
// responder chain, so the key window and its web view answer them.
SEL standard_action(Standard which) {
  switch (which) {
    case Standard::about:
      return @selector(orderFrontStandardAboutPanel:);
    case Standard::hide:
      return @selector(hide:);
    case Standard::hide_others:
      return @selector(hideOtherApplications:);
    case Standard::show_all:
      return @selector(unhideAllApplications:);
    case Standard::quit:
      return @selector(terminate:);
    case Standard::undo:
      return @selector(undo:);
    case Standard::redo:
      return @selector(redo:);
    case Standard::cut:
      return @selector(cut:);
    case Standard::copy:
      return @selector(copy:);
    case Standard::paste:
      return @selector(paste:);
    case Standard::select_all:
      return @selector(selectAll:);
    case Standard::minimize:
      return @selector(performMiniaturize:);
    case Standard::maximize:
      return @selector(performZoom:);
    case Standard::fullscreen:
      return @selector(toggleFullScreen:);
    case Standard::close_window:
      return @selector(performClose:);
  }
  return @selector(orderFrontStandardAboutPanel:);
}

NSEventModifierFlags modifiers_of(const menu::Accelerator& shortcut) {
  NSEventModifierFlags flags = 0;
  if (shortcut.primary) flags |= NSEventModifierFlagCommand;
  if (shortcut.shift) flags |= NSEventModifierFlagShift;
  if (shortcut.alt) flags |= NSEventModifierFlagOption;
  if (shortcut.control) flags |= NSEventModifierFlagControl;
  return flags;
}

// One character, in lower case for letters: an upper-case key equivalent
// would ask for Shift as well.
NSString* key_equivalent(menu::Key key) {
  unichar character = menu::mac_key_character(key);
  return [NSString stringWithCharacters:&character length:1];
}

NSMenu* build_menu(const std::string& title, const std::vector<menu::Item>& items, bool page,
                   QEVMenuTarget* target);

// Menu pictures stand as high as the menu's text.
constexpr CGFloat kMenuIconHeight = 16;

NSMenuItem* build_item(const menu::Item& item, QEVMenuTarget* target) {
  if (item.kind == menu::ItemKind::separator) return [NSMenuItem separatorItem];
  menu::ItemLook look = menu::look(item, menu::Platform::mac);
  bool page = item.handle != 0;
  if (item.kind == menu::ItemKind::submenu) {
    NSMenuItem* widget = [[NSMenuItem alloc] initWithTitle:to_ns(look.label)
                                                    action:nil
                                             keyEquivalent:@""];
    widget.submenu = build_menu(look.label, item.items, page, target);
    widget.enabled = look.enabled;
    widget.tag = static_cast<NSInteger>(item.handle);
    return widget;
  }
  bool custom = item.kind == menu::ItemKind::custom || item.kind == menu::ItemKind::check;
  SEL action = custom ? @selector(itemChosen:) : standard_action(item.standard);
  NSString* key = look.shortcut ? key_equivalent(look.shortcut->key) : @"";
  NSMenuItem* widget = [[NSMenuItem alloc] initWithTitle:to_ns(look.label)
                                                  action:action
                                           keyEquivalent:key];
  if (look.shortcut) widget.keyEquivalentModifierMask = modifiers_of(*look.shortcut);
  if (custom) {
    widget.target = target;
    widget.representedObject = to_ns(item.id);
  }
  if (page && custom) widget.tag = static_cast<NSInteger>(item.handle);
  if (item.icon) widget.image = ns_image(*item.icon, kMenuIconHeight, false);
  if (item.kind == menu::ItemKind::check)
    widget.state = item.checked ? NSControlStateValueOn : NSControlStateValueOff;
  widget.enabled = look.enabled;
  return widget;
}

// A page's menus keep the enabled state the page gave them; the
// application's are enabled by AppKit from the responder chain.
NSMenu* build_menu(const std::string& title, const std::vector<menu::Item>& items, bool page,
                   QEVMenuTarget* target) {
  NSMenu* built = [[NSMenu alloc] initWithTitle:to_ns(title)];
  if (page) built.autoenablesItems = NO;
  for (const auto& item : items) [built addItem:build_item(item, target)];
  return built;
}

// The submenu of the item tagged `handle`, anywhere within `menu`.
NSMenu* _Nullable find_submenu(NSMenu* menu, NSInteger handle) {
  NSArray<NSMenuItem*>* items = menu.itemArray;
  for (NSUInteger i = 0; i < items.count; ++i) {
    NSMenu* submenu = items[i].submenu;
    if (!submenu) continue;
    if (items[i].tag == handle) return submenu;
    if (NSMenu* found = find_submenu(submenu, handle)) return found;
  }
  return nil;
}

}  // namespace

id make_menu_target(CocoaShell& shell) {
  return [[QEVMenuTarget alloc] initWithShell:&shell];
}

NSMenu* build_menu_bar(CocoaShell& shell, const menu::MenuBar& menu) {
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  NSApplication* app = [NSApplication sharedApplication];
  for (const auto& submenu : menu) {
    NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:to_ns(submenu.label)
                                                 action:nil
                                          keyEquivalent:@""];
    bool page = submenu.handle != 0;
    NSMenu* items = build_menu(submenu.label, submenu.items, page, shell.menu_target());
    top.submenu = items;
    top.tag = static_cast<NSInteger>(submenu.handle);
    if (page) {
      bar.autoenablesItems = NO;
      top.enabled = submenu.enabled;
    }
    [bar addItem:top];
    if (submenu.label == menu::kWindowMenuLabel) app.windowsMenu = items;
  }
  return bar;
}

NSMenu* special_menu(CocoaShell& shell, const menu::Item& submenu) {
  NSMenu* bar = [NSApplication sharedApplication].mainMenu;
  if (NSMenu* shown = bar ? find_submenu(bar, static_cast<NSInteger>(submenu.handle)) : nil)
    return shown;
  return build_menu(submenu.label, submenu.items, true, shell.menu_target());
}

NSMenu* build_page_menu(CocoaShell& shell, const menu::Item& menu) {
  return build_menu(menu.label, menu.items, true, shell.menu_target());
}

// ⌘Q stays Quit while a pop-up tracks, whichever menu the key reaches: the
// pop-up carries a hidden Quit of its own.
NSMenuItem* quit_while_open() {
  NSMenuItem* quit = [[NSMenuItem alloc] initWithTitle:@"Quit KELVO Desk"
                                                action:@selector(terminate:)
                                         keyEquivalent:@"q"];
  quit.hidden = YES;
  quit.allowsKeyEquivalentWhenHidden = YES;
  return quit;
}

bool popup_menu(CocoaShell& shell, const menu::Item& menu, std::optional<BaseShell::MenuPoint> at) {
  NSWindow* window = shell.window();
  WKWebView* view = shell.view();
  if (!window || !view) return false;
  NSMenu* popup =
      build_menu(menu.label, menu::without_quit_shortcut(menu.items, menu::Platform::mac), true,
                 shell.menu_target());
  [popup addItem:quit_while_open()];
  NSPoint location = [view convertPoint:window.mouseLocationOutsideOfEventStream fromView:nil];
  if (at) {
    // Page coordinates run down from the top left.
    CGFloat y = view.isFlipped ? at->y : view.bounds.size.height - at->y;
    location = NSMakePoint(at->x, y);
  }
  shell.popup_opened(popup);
  [popup popUpMenuPositioningItem:nil atLocation:location inView:view];
  shell.popup_opened(nil);
  return true;
}

}  // namespace qev::shell::cocoa
