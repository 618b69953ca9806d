#include "model/glass.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qev::glass;

// Keeps the effect views it is asked to make, as the Mac's facade does.
class RecordingAppKit : public AppKit {
 public:
  bool main_thread = true;
  bool glass = true;
  double appkit_version = 2685;
  std::vector<std::string> log;
  int effect_views = 0;

  bool is_main_thread() override { return main_thread; }
  double version() override { return appkit_version; }
  bool has_glass() override { return glass; }
  Rect host_bounds() override {
    log.push_back("bounds");
    return {0, 0, 1440, 900};
  }
  bool has_effect_view() override { return effect_views > 0; }
  void insert_glass_view(Rect frame, long style, double radius, unsigned long mask) override {
    ++effect_views;
    log.push_back("glass " + std::to_string(frame.width) + " " + std::to_string(style) + " " +
                  std::to_string(radius) + " " + std::to_string(mask));
  }
  void insert_vibrancy_view(Rect, VibrancyLook look, unsigned long mask) override {
    ++effect_views;
    log.push_back("vibrancy " + describe(look) + " " + std::to_string(mask));
  }
  void update_glass_view(long style, double radius) override {
    log.push_back("update glass " + std::to_string(style) + " " + std::to_string(radius));
  }
  void update_vibrancy_view(VibrancyLook look) override {
    log.push_back("update vibrancy " + describe(look));
  }
  void set_movable_by_window_background(bool movable) override {
    log.push_back(std::string("movable ") + (movable ? "YES" : "NO"));
  }

 private:
  static std::string describe(VibrancyLook look) {
    return std::to_string(look.material) + " " + std::to_string(look.corner_radius) + " " +
           std::to_string(look.blending_mode) + " " + std::to_string(look.state);
  }
};

TEST(Glass, GlassWhereTheSystemHasItElseVibrancyByAppKitVersion) {
  struct Case {
    bool glass;
    double version;
    std::vector<std::string> log;
  } cases[] = {
      {true, 2685, {"bounds", "glass 1440.000000 1 26.000000 18", "movable NO"}},
      {false, 2685, {"bounds", "vibrancy 13 0.000000 0 0 18", "movable NO"}},
      {false, 1671, {"bounds", "vibrancy 13 0.000000 0 0 18", "movable NO"}},
      {false, 1670, {"bounds", "vibrancy 0 0.000000 0 0 18", "movable NO"}},
      {false, 1342, {"movable NO"}},
  };
  for (const auto& c : cases) {
    RecordingAppKit appkit;
    appkit.glass = c.glass;
    appkit.appkit_version = c.version;
    apply(&appkit);
    EXPECT_EQ(appkit.log, c.log) << c.glass << " " << c.version;
  }
}

TEST(Glass, OffTheMainThreadOnlyTheFlagIsSet) {
  RecordingAppKit appkit;
  appkit.main_thread = false;
  apply(&appkit);
  EXPECT_EQ(appkit.log, std::vector<std::string>{"movable NO"});
}

TEST(Glass, AppliedAgainTheOneEffectViewTakesTheLatestSettings) {
  for (bool glass : {true, false}) {
    RecordingAppKit appkit;
    appkit.glass = glass;
    for (int i = 0; i < 3; ++i) apply(&appkit);
    EXPECT_EQ(appkit.effect_views, 1) << glass;
    std::string update = glass ? "update glass 1 26.000000" : "update vibrancy 13 0.000000 0 0";
    EXPECT_EQ(appkit.log[appkit.log.size() - 2], update) << glass;
  }
  apply(nullptr);
}

}  // namespace
