#pragma once

namespace qev::glass {

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

inline constexpr double kGlassVersion = 2685;     // AppKit of macOS 26
inline constexpr double kVibrancyVersion = 1343;  // NSAppKitVersionNumber10_10
inline constexpr double kModernMaterials = 1671;  // NSAppKitVersionNumber10_14
inline constexpr long kGlassStyleClear = 1;
inline constexpr double kGlassCornerRadius = 26.0;
inline constexpr long kMaterialHudWindow = 13;
inline constexpr long kMaterialAppearanceBased = 0;
inline constexpr long kBlendingBehindWindow = 0;
inline constexpr long kStateFollowsWindow = 0;
inline constexpr unsigned long kWidthAndHeightSizable = 18;

struct VibrancyLook {
  long material;
  double corner_radius;
  long blending_mode;
  long state;
};

// The AppKit operations the glass needs, behind a facade so the decisions are
// testable without AppKit. Each call maps to one message on the Mac.
class AppKit {
 public:
  virtual ~AppKit() = default;
  virtual bool is_main_thread() = 0;
  virtual double version() = 0;
  virtual Rect host_bounds() = 0;
  // Create, configure, insert below every subview of the host view, release.
  virtual void insert_glass_view(Rect frame, long style, double corner_radius,
                                 unsigned long autoresizing_mask) = 0;
  virtual void insert_vibrancy_view(Rect frame, VibrancyLook look,
                                    unsigned long autoresizing_mask) = 0;
  virtual void set_movable_by_window_background(bool movable) = 0;
};

// `appkit` is null when the window has no AppKit handle: nothing happens then.
void apply(AppKit* appkit);

}  // namespace qev::glass
