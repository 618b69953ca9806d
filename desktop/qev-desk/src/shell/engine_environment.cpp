#include "shell/engine_environment.hpp"

#include <charconv>
#include <optional>

namespace qev::shell {

namespace {

// "renderD128" → 128; any other name → nothing.
std::optional<unsigned long> render_node_number(std::string_view name) {
  constexpr std::string_view kPrefix = "renderD";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  std::string_view digits = name.substr(kPrefix.size());
  unsigned long number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
    return std::nullopt;
  return number;
}

// The lowest-numbered render node: the only GPU, or on a laptop with two the
// integrated one, which is the one a battery wants. Without any, a path that
// is no GPU: the web content then draws WebGL in software, as it does when
// the engine finds no node itself.
std::string render_device(const std::vector<std::string>& device_names,
                          std::string_view device_folder) {
  std::optional<unsigned long> lowest;
  for (const auto& name : device_names) {
    auto number = render_node_number(name);
    if (number && (!lowest || *number < *lowest)) lowest = number;
  }
  if (!lowest) return "/dev/null";
  return std::string(device_folder) + "/renderD" + std::to_string(*lowest);
}

}  // namespace

std::vector<EnvironmentSetting> engine_environment(
    const std::function<bool(std::string_view)>& already_set,
    const std::vector<std::string>& device_names, std::string_view device_folder) {
  std::vector<EnvironmentSetting> settings;
  if (!already_set("GDK_GL")) settings.push_back({"GDK_GL", "disable"});
  // The DMA-BUF renderer hands composited frames to the application on the GPU;
  // without compositing it has nothing to carry, yet checking for it needs EGL.
  if (!already_set("WEBKIT_DISABLE_DMABUF_RENDERER"))
    settings.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1"});
  if (!already_set("WEBKIT_WEB_RENDER_DEVICE_FILE"))
    settings.push_back(
        {"WEBKIT_WEB_RENDER_DEVICE_FILE", render_device(device_names, device_folder)});
  return settings;
}

}  // namespace qev::shell
