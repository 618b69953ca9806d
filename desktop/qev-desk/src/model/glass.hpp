#pragma once

namespace qev::glass {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// Raw AppKit values, checked against the real SDK where the Mac build
// compiles its API probes.
inline constexpr double kVibrancyVersion = 1343;  // NSAppKitVersionNumber10_10
inline constexpr double kModernMaterials = 1671;  // NSAppKitVersionNumber10_14
inline constexpr long kGlassStyleClear = 1;       // NSGlassEffectViewStyleClear
inline constexpr double kGlassCornerRadius = 26.0;
inline constexpr long kMaterialHudWindow = 13;       // NSVisualEffectMaterialHUDWindow
inline constexpr long kMaterialAppearanceBased = 0;  // NSVisualEffectMaterialAppearanceBased
inline constexpr long kBlendingBehindWindow = 0;     // NSVisualEffectBlendingModeBehindWindow
inline constexpr long kStateFollowsWindow = 0;       // NSVisualEffectStateFollowsWindowActiveState
inline constexpr unsigned long kWidthAndHeightSizable =
    18;  // NSViewWidthSizable | NSViewHeightSizable

struct VibrancyLook {
  long material;
  double corner_radius;
  long blending_mode;
  long state;
};

// The AppKit operations the glass needs, behind a facade so the decisions are
// testable without AppKit. Each call maps to one message on the Mac, except
// that the facade keeps the one effect view it made.
class AppKit {
 public:
  virtual ~AppKit() = default;
  virtual bool is_main_thread() = 0;
  virtual double version() = 0;
  // Whether this macOS has the glass effect view.
  virtual bool has_glass() = 0;
  virtual Rect host_bounds() = 0;
  // Whether an earlier call already gave the window its effect view.
  virtual bool has_effect_view() = 0;
  // Glass embeds the window's content; vibrancy goes below every subview.
  virtual void insert_glass_view(Rect frame, long style, double corner_radius,
                                 unsigned long autoresizing_mask) = 0;
  virtual void insert_vibrancy_view(Rect frame, VibrancyLook look,
                                    unsigned long autoresizing_mask) = 0;
  // The effect view already shown takes the latest settings.
  virtual void update_glass_view(long style, double corner_radius) = 0;
  virtual void update_vibrancy_view(VibrancyLook look) = 0;
  virtual void set_movable_by_window_background(bool movable) = 0;
};

// Gives the window its one effect view, however often it is called (set-up
// and every page load do). `appkit` is null when the window has no AppKit
// handle: nothing happens then.
void apply(AppKit* appkit);

}  // namespace qev::glass
