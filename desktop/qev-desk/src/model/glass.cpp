#include "model/glass.hpp"

namespace qev::glass {

void apply(AppKit* appkit) {
  if (!appkit) return;
  bool main_thread = appkit->is_main_thread();
  double version = main_thread ? appkit->version() : 0;
  if (main_thread && version >= kGlassVersion) {
    appkit->insert_glass_view(appkit->host_bounds(), kGlassStyleClear, kGlassCornerRadius,
                              kWidthAndHeightSizable);
  } else if (main_thread && version >= kVibrancyVersion) {
    long material = version >= kModernMaterials ? kMaterialHudWindow : kMaterialAppearanceBased;
    appkit->insert_vibrancy_view(appkit->host_bounds(),
                                 {material, 0.0, kBlendingBehindWindow, kStateFollowsWindow},
                                 kWidthAndHeightSizable);
  }
  appkit->set_movable_by_window_background(false);
}

}  // namespace qev::glass
