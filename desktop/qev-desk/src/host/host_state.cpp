/*
 * Turns the QEV_DESK_PORT and QEV_DESK_HOST values into the start-up port, base URL and a possible
 * note for standard error, and keeps the live base URL and port behind their own locks.
 * startup_values runs once at start-up; set_live later rewrites both fields when a local port is
 * chosen.
 */
#include "host/host_state.hpp"

#include <cstdlib>

#include "core/text.hpp"
#include "host/desk_address.hpp"

namespace qev::host {

std::string local_base_url(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port);
}

namespace {

// The value reaches curl's argument list and the web view: only an http or
// https URL may, never an option or another scheme.
std::optional<std::string> why_ignored(std::string_view value, std::string_view named) {
  if (!text::is_valid_utf8(value)) return "it is not valid UTF-8.";
  if (named.empty()) return "it holds no URL.";
  if (auto problem = http_url_problem(named))
    return "it is not an http or https URL (" + *problem + ").";
  return std::nullopt;
}

}  // namespace

StartupValues startup_values(const std::optional<std::string>& desk_port,
                             const std::optional<std::string>& desk_host) {
  StartupValues values;
  if (desk_port && text::is_valid_utf8(*desk_port))
    values.port = text::parse_u16(*desk_port).value_or(kDefaultPort);
  values.base_url = local_base_url(values.port);
  if (!desk_host) return values;
  std::string_view named;
  if (text::is_valid_utf8(*desk_host)) named = text::trim_trailing_slashes(text::trim(*desk_host));
  // named stays empty when the value is not valid UTF-8, so why_ignored reports the UTF-8 reason
  // before it reports "no URL".
  if (auto why = why_ignored(*desk_host, named)) {
    values.ignored_host = "QEV_DESK_HOST is ignored: " + *why;
    return values;
  }
  // The base URL keeps the raw value, spaces and trailing slashes included, while named_host keeps
  // the trimmed form.
  values.base_url = *desk_host;
  values.named_host = std::string(named);
  return values;
}

std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

HostState::HostState(const StartupValues& values) : base_url(values.base_url), port(values.port) {}

std::string HostState::base() {
  // with yields nullopt when the lock is broken, which falls back to the default local URL.
  return base_url.with([](std::string& url) { return url; }).value_or(kLocalDeskBase);
}

void HostState::set_live(std::uint16_t new_port) {
  // The two locks are taken one after the other, so a reader in between may briefly see the new
  // port with the old URL.
  port.with([&](std::uint16_t& p) { p = new_port; });
  base_url.with([&](std::string& url) { url = local_base_url(new_port); });
}

}  // namespace qev::host
