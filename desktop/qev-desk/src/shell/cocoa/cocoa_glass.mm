#include <cstdio>
#include <cstdlib>

#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {
namespace {

NSRect rect_of(glass::Rect rect) {
  return NSMakeRect(rect.x, rect.y, rect.width, rect.height);
}

// The glass facade over one window: each call is one AppKit message, and the
// facade keeps the one effect view it made.
class WindowAppKit final : public glass::AppKit {
 public:
  WindowAppKit(NSWindow* window, NSView* content) : window_(window), content_(content) {}

  bool is_main_thread() override { return [NSThread isMainThread]; }
  double version() override { return NSAppKitVersionNumber; }

  bool has_glass() override {
#if defined(__MAC_26_0) && __MAC_OS_X_VERSION_MAX_ALLOWED >= __MAC_26_0
    if (@available(macOS 26.0, *)) return true;
#endif
    return false;
  }

  glass::Rect host_bounds() override {
    NSRect bounds = host().bounds;
    return {bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height};
  }

  bool has_effect_view() override {
    return effect_ != nil;
  }

  // Glass draws around its content view: the window's content moves into it,
  // and the glass takes its place filling the window.
  void insert_glass_view(glass::Rect frame, long style, double corner_radius,
                         unsigned long autoresizing_mask) override {
#if defined(__MAC_26_0) && __MAC_OS_X_VERSION_MAX_ALLOWED >= __MAC_26_0
    if (@available(macOS 26.0, *)) {
      NSGlassEffectView* glass = [[NSGlassEffectView alloc] initWithFrame:rect_of(frame)];
      glass.autoresizingMask = static_cast<NSAutoresizingMaskOptions>(autoresizing_mask);
      glass.tintColor = nil;
      NSView* host_view = host();
      // Leaving its superview takes the content out of the responder chain:
      // whatever had the keyboard in it gets it back once it is in the glass.
      NSResponder* focused = window_.firstResponder;
      bool focus_inside =
          [focused isKindOfClass:[NSView class]] && [(NSView*)focused isDescendantOf:content_];
      [content_ removeFromSuperview];
      content_.frame = glass.bounds;
      glass.contentView = content_;
      [host_view addSubview:glass];
      if (focus_inside) [window_ makeFirstResponder:focused];
      effect_ = glass;
      update_glass_view(style, corner_radius);
    }
#endif
  }

  void insert_vibrancy_view(glass::Rect frame, glass::VibrancyLook look,
                            unsigned long autoresizing_mask) override {
    NSVisualEffectView* effect = [[NSVisualEffectView alloc] initWithFrame:rect_of(frame)];
    effect.autoresizingMask = static_cast<NSAutoresizingMaskOptions>(autoresizing_mask);
    [host() addSubview:effect positioned:NSWindowBelow relativeTo:nil];
    effect_ = effect;
    update_vibrancy_view(look);
  }

  void update_glass_view(long style, double corner_radius) override {
#if defined(__MAC_26_0) && __MAC_OS_X_VERSION_MAX_ALLOWED >= __MAC_26_0
    if (@available(macOS 26.0, *)) {
      if (![effect_ isKindOfClass:[NSGlassEffectView class]]) return;
      NSGlassEffectView* glass = (NSGlassEffectView*)effect_;
      glass.style = static_cast<NSGlassEffectViewStyle>(style);
      glass.cornerRadius = corner_radius;
    }
#endif
  }

  void update_vibrancy_view(glass::VibrancyLook look) override {
    if (![effect_ isKindOfClass:[NSVisualEffectView class]]) return;
    NSVisualEffectView* effect = (NSVisualEffectView*)effect_;
    effect.material = static_cast<NSVisualEffectMaterial>(look.material);
    // NSVisualEffectView has no public corner radius: set it only where the
    // view answers to it.
    if ([effect respondsToSelector:NSSelectorFromString(@"setCornerRadius:")])
      [effect setValue:@(look.corner_radius) forKey:@"cornerRadius"];
    effect.blendingMode = static_cast<NSVisualEffectBlendingMode>(look.blending_mode);
    effect.state = static_cast<NSVisualEffectState>(look.state);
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
  NSView* content_;
  NSView* _Nullable effect_ = nil;
};

}  // namespace

std::unique_ptr<glass::AppKit> make_appkit(NSWindow* window, NSView* content) {
  return std::make_unique<WindowAppKit>(window, content);
}

}  // namespace qev::shell::cocoa
