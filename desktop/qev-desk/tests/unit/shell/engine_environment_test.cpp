#include "shell/engine_environment.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace qev::shell {

void PrintTo(const EnvironmentSetting& setting, std::ostream* out) {
  *out << setting.name << "=" << setting.value;
}

namespace {

std::vector<EnvironmentSetting> settings_for(const std::vector<std::string>& devices,
                                             std::set<std::string, std::less<>> set = {}) {
  return engine_environment([&](std::string_view name) { return set.contains(name); }, devices,
                            "/dev/dri");
}

TEST(EngineEnvironment, NamesTheLowestRenderNodeAndNoGtkGl) {
  struct Case {
    std::vector<std::string> devices;
    std::string render_device;
  } cases[] = {
      {{"card1", "renderD129", "by-path", "renderD128", "card0"}, "/dev/dri/renderD128"},
      {{"renderD130"}, "/dev/dri/renderD130"},
      {{"card0", "by-path"}, "/dev/null"},
      {{}, "/dev/null"},
      {{"renderD", "renderDx", "renderD12a", "xrenderD128", "renderD-1"}, "/dev/null"},
  };
  for (const auto& c : cases) {
    std::vector<EnvironmentSetting> expected{{"GDK_GL", "disable"},
                                             {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"},
                                             {"WEBKIT_WEB_RENDER_DEVICE_FILE", c.render_device}};
    EXPECT_EQ(settings_for(c.devices), expected) << c.render_device;
  }
}

TEST(EngineEnvironment, WhatWasSetBeforeStands) {
  EXPECT_EQ(
      settings_for({"renderD128"}, {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER"}),
      (std::vector<EnvironmentSetting>{{"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}}));
  EXPECT_EQ(settings_for({"renderD128"}, {"WEBKIT_WEB_RENDER_DEVICE_FILE"}),
            (std::vector<EnvironmentSetting>{{"GDK_GL", "disable"},
                                             {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}}));
  EXPECT_TRUE(settings_for(
                  {}, {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE"})
                  .empty());
}

}  // namespace
}  // namespace qev::shell
