#include "shell/gtk/gtk_settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/home.hpp"
#include "shell/engine_environment.hpp"

namespace qev::shell {

namespace {

std::vector<std::string> device_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    names.push_back(entry->path().filename().string());
  return names;
}

}  // namespace

void prepare_process() {
  constexpr std::string_view kDeviceFolder = "/dev/dri";
  auto already_set = [](std::string_view name) {
    return g_getenv(std::string(name).c_str()) != nullptr;
  };
  for (const auto& setting :
       engine_environment(already_set, device_names(kDeviceFolder), kDeviceFolder))
    g_setenv(setting.name.c_str(), setting.value.c_str(), FALSE);
}

// The running copy raises its own window here: there is no focus to hand over.
void yield_focus_to_running_copy(std::string_view) {}

}  // namespace qev::shell

namespace qev::shell::gtk {

namespace {

constexpr double kMemoryPollSeconds = 120;
// The engine starts freeing caches at a third of this and frees harder at a
// half (about 170 and 256 MiB of the web process's own memory).
constexpr unsigned kWebMemoryLimitMiB = 512;

}  // namespace

WebKitWebContext* new_web_context(const Config& config) {
  std::optional<std::string> home = home_folder();
  WebKitWebsiteDataManager* data = nullptr;
  if (home) {
    std::filesystem::path folder =
        std::filesystem::path(*home) / "Library/Application Support" / config.identifier / "WebKit";
    data = webkit_website_data_manager_new("base-data-directory", folder.c_str(),
                                           "base-cache-directory", (folder / "Caches").c_str(),
                                           nullptr);
    // WebKitGTK keeps cookies in memory unless given a file.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data), (folder / "cookies.sqlite").c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  } else {
    data = webkit_website_data_manager_new_ephemeral();
  }
  // The web process measures its own memory by reading /proc/self/smaps,
  // every 30 s by default: the largest wake-up of an idle desk, so it comes
  // less often. Its limit defaults to the machine's memory up to 3 GiB, and
  // the engine frees what it holds only past a third of that: on a large
  // machine, a desk that leaves garbage behind for hours would grow by a
  // gigabyte first. A limit of the desk's own size bounds it.
  WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(memory, kMemoryPollSeconds);
  webkit_memory_pressure_settings_set_memory_limit(memory, kWebMemoryLimitMiB);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  g_object_unref(data);
  return context;
}

void apply_view_settings(WebKitSettings* settings) {
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // The back/forward cache would keep the boot page alive, suspended, for as
  // long as the desk is open (about 8 MiB); going back reloads it instead.
  webkit_settings_set_enable_page_cache(settings, FALSE);
}

}  // namespace qev::shell::gtk
