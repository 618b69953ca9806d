#include <gtest/gtest.h>
#include <stdlib.h>

#include "core/build_settings.hpp"
#include "fake_mac.hpp"
#include "preflight/preflight.hpp"

namespace {

using namespace qev::preflight;
using namespace qev::preflight::testing;

// The Linux build's sw_vers and sysctl stand-ins, first on PATH before the real df.
class StandIns : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PATH", (std::string(qev::build::kProjectDir) + "/tools/macos:/usr/bin:/bin").c_str(),
           1);
    setenv("QEV_STANDIN_MEMINFO", QEV_PREFLIGHT_FIXTURES "/meminfo_16g", 1);
  }
  void TearDown() override {
    unsetenv("QEV_STANDIN_MEMINFO");
    unsetenv("QEV_STANDIN_MACOS_VERSION");
  }

  FakeMac mac_{{.sw_vers = std::nullopt, .sysctl = std::nullopt, .df = std::nullopt}};
};

TEST_F(StandIns, AnswerFromWhatTheyAreGiven) {
  Report report = run(mac_.settings());
  EXPECT_EQ(report.os, "15.1");
  EXPECT_EQ(report.checks[2].detail, "Running 15.1.");
  EXPECT_EQ(report.checks[6].detail, "16.0 GB RAM. A MacBook Air is enough.");
  EXPECT_NE(report.checks[5].detail, "Could not read free disk.");

  setenv("QEV_STANDIN_MACOS_VERSION", "26.0", 1);
  report = run(mac_.settings());
  EXPECT_EQ(report.os, "26.0");
  EXPECT_TRUE(report.checks[3].ok);

  setenv("QEV_STANDIN_MEMINFO", "/nonexistent/meminfo", 1);
  EXPECT_EQ(run(mac_.settings()).checks[6].detail, "Could not read RAM.");
}

}  // namespace
