#include "model/glass.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qev::glass;

class RecordingAppKit : public AppKit {
 public:
  bool main_thread = true;
  double appkit_version = 2685;
  std::vector<std::string> log;
  int effect_views = 0;

  bool is_main_thread() override { return main_thread; }
  double version() override { return appkit_version; }
  Rect host_bounds() override {
    log.push_back("bounds");
    return {0, 0, 1440, 900};
  }
  void insert_glass_view(Rect frame, long style, double radius, unsigned long mask) override {
    ++effect_views;
    log.push_back("glass " + std::to_string(frame.width) + " " + std::to_string(style) + " " +
                  std::to_string(radius) + " " + std::to_string(mask));
  }
  void insert_vibrancy_view(Rect, VibrancyLook look, unsigned long mask) override {
    ++effect_views;
    log.push_back("vibrancy " + std::to_string(look.material) + " " +
                  std::to_string(look.corner_radius) + " " + std::to_string(look.blending_mode) +
                  " " + std::to_string(look.state) + " " + std::to_string(mask));
  }
  void set_movable_by_window_background(bool movable) override {
    log.push_back(std::string("movable ") + (movable ? "YES" : "NO"));
  }
};

TEST(Glass, EffectChosenByAppKitVersion) {
  struct Case {
    double version;
    std::vector<std::string> log;
  } cases[] = {
      {2685, {"bounds", "glass 1440.000000 1 26.000000 18", "movable NO"}},
      {2575, {"bounds", "vibrancy 13 0.000000 0 0 18", "movable NO"}},
      {1671, {"bounds", "vibrancy 13 0.000000 0 0 18", "movable NO"}},
      {1670, {"bounds", "vibrancy 0 0.000000 0 0 18", "movable NO"}},
      {1342, {"movable NO"}},
  };
  for (const auto& c : cases) {
    RecordingAppKit appkit;
    appkit.appkit_version = c.version;
    apply(&appkit);
    EXPECT_EQ(appkit.log, c.log) << c.version;
  }
}

TEST(Glass, OffTheMainThreadOnlyTheFlagIsSet) {
  RecordingAppKit appkit;
  appkit.main_thread = false;
  apply(&appkit);
  EXPECT_EQ(appkit.log, std::vector<std::string>{"movable NO"});
}

TEST(Glass, EveryCallAddsOneMoreViewAndNoHandleDoesNothing) {
  RecordingAppKit appkit;
  appkit.appkit_version = 2600;
  for (int i = 0; i < 3; ++i) apply(&appkit);
  EXPECT_EQ(appkit.effect_views, 3);
  apply(nullptr);
}

}  // namespace
