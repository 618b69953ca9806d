#include "model/glass.hpp"

namespace qev::glass {
namespace {

void show_effect(AppKit& appkit) {
  if (appkit.has_glass()) {
    if (appkit.has_effect_view())
      appkit.update_glass_view(kGlassStyleClear, kGlassCornerRadius);
    else
      appkit.insert_glass_view(appkit.host_bounds(), kGlassStyleClear, kGlassCornerRadius,
                               kWidthAndHeightSizable);
    return;
  }
  double version = appkit.version();
  if (version < kVibrancyVersion) return;
  long material = version >= kModernMaterials ? kMaterialHudWindow : kMaterialAppearanceBased;
  VibrancyLook look{material, 0.0, kBlendingBehindWindow, kStateFollowsWindow};
  if (appkit.has_effect_view())
    appkit.update_vibrancy_view(look);
  else
    appkit.insert_vibrancy_view(appkit.host_bounds(), look, kWidthAndHeightSizable);
}

}  // namespace

void apply(AppKit* appkit) {
  if (!appkit) return;
  if (appkit->is_main_thread()) show_effect(*appkit);
  appkit->set_movable_by_window_background(false);
}

}  // namespace qev::glass
