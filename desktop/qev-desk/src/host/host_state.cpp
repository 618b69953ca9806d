#include "host/host_state.hpp"

#include <cstdlib>

#include "core/text.hpp"

namespace qev::host {

std::string local_base_url(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port);
}

StartupValues startup_values(const std::optional<std::string>& desk_port,
                             const std::optional<std::string>& desk_host) {
  StartupValues values;
  if (desk_port && text::is_valid_utf8(*desk_port))
    values.port = text::parse_u16(*desk_port).value_or(kDefaultPort);
  if (desk_host && text::is_valid_utf8(*desk_host)) {
    values.base_url = *desk_host;
  } else {
    values.base_url = local_base_url(values.port);
  }
  return values;
}

StartupValues startup_values_from_environment() {
  return startup_values(environment_value("QEV_DESK_PORT"), environment_value("QEV_DESK_HOST"));
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

HostState::HostState(const StartupValues& values) : base_url(values.base_url), port(values.port) {}

std::string HostState::base() {
  return base_url.with([](std::string& url) { return url; }).value_or(kDefaultBaseUrl);
}

void HostState::set_live(std::uint16_t new_port) {
  port.with([&](std::uint16_t& p) { p = new_port; });
  base_url.with([&](std::string& url) { url = local_base_url(new_port); });
}

}  // namespace qev::host
