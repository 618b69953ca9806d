#include <cstdio>
#include <cstdlib>

#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {
namespace {

NSRect rect_of(glass::Rect rect) {
  return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

#if defined(__MAC_26_0) && __MAC_OS_X_VERSION_MAX_ALLOWED >= __MAC_26_0
void add_glass_view(NSView* host, NSRect frame, long style, double corner_radius,
                    NSAutoresizingMaskOptions autoresizing) {
  if (@available(macOS 26.0, *)) {
    NSGlassEffectView* glass = [[NSGlassEffectView alloc] initWithFrame:frame];
    glass.style = static_cast<NSGlassEffectViewStyle>(style);
    glass.cornerRadius = corner_radius;
    glass.tintColor = nil;
    glass.autoresizingMask = autoresizing;
    [host addSubview:glass positioned:NSWindowBelow relativeTo:nil];
  }
}
#else
// An SDK older than macOS 26 has no glass: the vibrancy path is all there is.
void add_glass_view(NSView*, NSRect, long, double, NSAutoresizingMaskOptions) {}
#endif

// The glass facade over one window: each call is one AppKit message.
class WindowAppKit final : public glass::AppKit {
 public:
  explicit WindowAppKit(NSWindow* window) : window_(window) {}

  bool is_main_thread() override { return [NSThread isMainThread]; }
  double version() override { return NSAppKitVersionNumber; }

  glass::Rect host_bounds() override {
    NSRect bounds = host().bounds;
    return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
  }

  void insert_glass_view(glass::Rect frame, long style, double corner_radius,
                         unsigned long autoresizing_mask) override {
    add_glass_view(host(), rect_of(frame), style, corner_radius,
                   static_cast<NSAutoresizingMaskOptions>(autoresizing_mask));
  }

  void insert_vibrancy_view(glass::Rect frame, glass::VibrancyLook look,
                            unsigned long autoresizing_mask) override {
    NSVisualEffectView* effect = [[NSVisualEffectView alloc] initWithFrame:rect_of(frame)];
    effect.material = static_cast<NSVisualEffectMaterial>(look.material);
    // NSVisualEffectView has no public corner radius: set it only where the
    // view answers to it.
    if ([effect respondsToSelector:NSSelectorFromString(@"setCornerRadius:")])
      [effect setValue:@(look.corner_radius) forKey:@"cornerRadius"];
    effect.blendingMode = static_cast<NSVisualEffectBlendingMode>(look.blending_mode);
    effect.state = static_cast<NSVisualEffectState>(look.state);
    effect.autoresizingMask = static_cast<NSAutoresizingMaskOptions>(autoresizing_mask);
    [host() addSubview:effect positioned:NSWindowBelow relativeTo:nil];
  }

  void set_movable_by_window_background(bool movable) override {
    NSWindow* window = host().window;
    if (!window) {
      std::fputs("view to be installed in window\n", stderr);
      std::abort();
    }
    window.movableByWindowBackground = movable;
  }

 private:
  NSView* host() {
    NSView* view = window_.contentView;
    if (!view) {
      std::fputs("view to be installed in window\n", stderr);
      std::abort();
    }
    return view;
  }

  NSWindow* window_;
};

}  // namespace

std::unique_ptr<glass::AppKit> make_appkit(NSWindow* window) {
  return std::make_unique<WindowAppKit>(window);
}

}  // namespace qev::shell::cocoa
