#include <cstring>
#include <functional>

#include "core/image.hpp"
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

NSImage* _Nullable ns_image(const image::Image& picture, bool is_template) {
  if (picture.width == 0 || picture.height == 0) return nil;
  NSBitmapImageRep* pixels =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:NSInteger(picture.width)
                                              pixelsHigh:NSInteger(picture.height)
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:NSInteger(picture.width) * 4
                                            bitsPerPixel:32];
  if (!pixels || !pixels.bitmapData) return nil;
  std::memcpy(
      pixels.bitmapData, picture.rgba.data(),
      std::min<std::size_t>(picture.rgba.size(), std::size_t(picture.width) * picture.height * 4));
  CGFloat width = kIconHeight * CGFloat(picture.width) / CGFloat(picture.height);
  NSImage* made = [[NSImage alloc] initWithSize:NSMakeSize(width, kIconHeight)];
  [made addRepresentation:pixels];
  [made setTemplate:is_template];
  return made;
}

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
    button.image = look.icon ? ns_image(*look.icon, look.icon_is_template) : nil;
    button.title = look.title ? to_ns(*look.title) : @"";
    button.toolTip = look.tooltip ? to_ns(*look.tooltip) : nil;
    item_.visible = look.visible;
    NSMenu* menu = look.menu ? page_menu(shell_, *look.menu) : nil;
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
