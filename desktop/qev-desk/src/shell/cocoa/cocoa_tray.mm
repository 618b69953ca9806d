#include <functional>

#include "shell/cocoa/cocoa_shell.hpp"

NS_ASSUME_NONNULL_BEGIN

// Receives the status item's clicks and hands them to the core.
@interface QEVTrayTarget : NSObject
- (instancetype)initWithClick:(std::function<void(qev::shell::TrayButton)>)click;
- (void)clicked:(id)sender;
@end

@implementation QEVTrayTarget {
  std::function<void(qev::shell::TrayButton)> _click;
}
- (instancetype)initWithClick:(std::function<void(qev::shell::TrayButton)>)click {
  if ((self = [super init])) _click = std::move(click);
  return self;
}
- (void)clicked:(id)sender {
  NSEvent* event = [NSApplication sharedApplication].currentEvent;
  bool right = event && event.type == NSEventTypeRightMouseUp;
  _click(right ? qev::shell::TrayButton::right : qev::shell::TrayButton::left);
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

// Menu bar pictures are drawn 18 points high; the pixels give the detail.
constexpr CGFloat kIconHeight = 18;

// One status item in the menu bar. The button reports left and right
// clicks; while a menu is attached AppKit opens it on a click instead. A
// menu that a left click must not open is attached to nothing and opens on a
// right click.
class StatusItem final : public NativeTray {
 public:
  StatusItem(CocoaShell& shell, std::function<void(TrayButton)> clicked)
      : shell_(shell),
        item_([NSStatusBar.systemStatusBar statusItemWithLength:NSVariableStatusItemLength]),
        target_([[QEVTrayTarget alloc] initWithClick:[this, clicked](TrayButton button) {
          if (button == TrayButton::right && right_click_menu_) {
            NSStatusBarButton* view = item_.button;
            [right_click_menu_ popUpMenuPositioningItem:nil
                                             atLocation:NSMakePoint(0, view.bounds.size.height)
                                                 inView:view];
          }
          clicked(button);
        }]) {
    NSStatusBarButton* button = item_.button;
    button.target = target_;
    button.action = @selector(clicked:);
    [button sendActionOn:NSEventMaskLeftMouseUp | NSEventMaskRightMouseUp];
  }

  ~StatusItem() override { [NSStatusBar.systemStatusBar removeStatusItem:item_]; }

  void show(const TrayLook& look) override {
    NSStatusBarButton* button = item_.button;
    button.image = look.icon ? ns_image(*look.icon, kIconHeight, look.icon_is_template) : nil;
    button.title = look.title ? to_ns(*look.title) : @"";
    button.toolTip = look.tooltip ? to_ns(*look.tooltip) : nil;
    item_.visible = look.visible;
    NSMenu* menu = look.menu ? build_page_menu(shell_, *look.menu) : nil;
    item_.menu = look.menu_on_left_click ? menu : nil;
    right_click_menu_ = look.menu_on_left_click ? nil : menu;
  }

 private:
  CocoaShell& shell_;
  NSStatusItem* item_;
  QEVTrayTarget* target_;
  NSMenu* _Nullable right_click_menu_ = nil;  // the button holds its target weakly
};

}  // namespace

std::unique_ptr<NativeTray> CocoaTrayControls::create(const TrayLook& look, TrayIconFolder&,
                                                      std::function<void(TrayButton)> clicked) {
  auto item = std::make_unique<StatusItem>(shell_, std::move(clicked));
  item->show(look);
  return item;
}

}  // namespace qev::shell::cocoa
