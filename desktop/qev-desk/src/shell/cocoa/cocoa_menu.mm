#include "shell/cocoa/cocoa_shell.hpp"

using qev::shell::cocoa::CocoaShell;

NS_ASSUME_NONNULL_BEGIN

// Undo and Redo travel the responder chain to the web view like Cut and Copy,
// but AppKit's headers do not declare them.
@protocol QEVUndoActions
- (void)undo:(nullable id)sender;
- (void)redo:(nullable id)sender;
@end

// Receives the items with an id of their own and hands the id to the core.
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

NSMenuItem* build_item(const menu::Item& item, QEVMenuTarget* target) {
  if (item.kind == menu::ItemKind::separator) return [NSMenuItem separatorItem];
  menu::ItemLook look = menu::look(item, menu::Platform::mac);
  bool custom = item.kind == menu::ItemKind::custom;
  SEL action = custom ? @selector(itemChosen:) : standard_action(item.standard);
  NSString* key = look.shortcut ? to_ns(look.shortcut->key) : @"";
  NSMenuItem* widget = [[NSMenuItem alloc] initWithTitle:to_ns(look.label)
                                                  action:action
                                           keyEquivalent:key];
  if (look.shortcut) widget.keyEquivalentModifierMask = modifiers_of(*look.shortcut);
  if (custom) {
    widget.target = target;
    widget.representedObject = to_ns(item.id);
  }
  return widget;
}

}  // namespace

MenuBar build_menu_bar(CocoaShell& shell, const menu::MenuBar& menu) {
  QEVMenuTarget* receiver = [[QEVMenuTarget alloc] initWithShell:&shell];
  NSMenu* bar = [[NSMenu alloc] initWithTitle:@""];
  NSApplication* app = [NSApplication sharedApplication];
  for (const auto& submenu : menu) {
    NSMenuItem* top = [[NSMenuItem alloc] initWithTitle:to_ns(submenu.label)
                                                 action:nil
                                          keyEquivalent:@""];
    NSMenu* items = [[NSMenu alloc] initWithTitle:to_ns(submenu.label)];
    for (const auto& item : submenu.items) [items addItem:build_item(item, receiver)];
    top.submenu = items;
    [bar addItem:top];
    if (submenu.label == menu::kWindowMenuLabel) app.windowsMenu = items;
  }
  return {bar, receiver};
}

}  // namespace qev::shell::cocoa
