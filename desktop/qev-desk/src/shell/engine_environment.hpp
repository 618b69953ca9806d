#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::shell {

struct EnvironmentSetting {
  std::string name;
  std::string value;
  bool operator==(const EnvironmentSetting&) const = default;
};

// What GTK and the Linux web engine read once per process, in the application
// and in the engine's helper processes alike. The web view never composites
// with OpenGL, so the application process needs no GL stack: GTK leaves its GL
// probe out, the engine its DMA-BUF renderer, and the web content's render
// node is named here, since otherwise the engine would bring up EGL in the
// application only to ask for it.
// `already_set` says whether whoever started the application set a variable
// themselves; their value stands. `device_names` are the entries of
// `device_folder` ("card0", "renderD128", …).
std::vector<EnvironmentSetting> engine_environment(
    const std::function<bool(std::string_view)>& already_set,
    const std::vector<std::string>& device_names, std::string_view device_folder);

}  // namespace qev::shell
