#include "app/boot_sequence.hpp"

#include "app/page_scripts.hpp"
#include "core/local_desk.hpp"
#include "host/desk_address.hpp"

namespace qev::app {
namespace {

// The report, the desk URL and the status line tell a page about this Mac and
// the office network: only pages the permission list admits get them.
constexpr auto kPrivileged = shell::Audience::admitted_pages;

bool main_view(App& app) {
  return app.shell && app.shell->has_webview(kMainLabel);
}

std::optional<std::string> report_json(const preflight::Report& report) {
  try {
    return preflight::to_json(report);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

void set_status(App& app, std::string_view message) {
  if (!main_view(app)) return;
  // It stands like the report: a boot page loaded again (its web content
  // ended and came back) still says why the desk cannot come.
  app.shell->deliver_to_pages(kMainLabel, "status", status_script(message), kPrivileged);
}

void run_boot_sequence(const AppHandle& app) {
  preflight::Report report = app->services.run_preflight();
  if (auto* last = app->records.get<LastPreflight>())
    last->report.with([&](std::optional<preflight::Report>& kept) { kept = report; });
  if (main_view(*app))
    if (auto json = report_json(report))
      app->shell->deliver_to_pages(kMainLabel, "preflight", preflight_delivery(*json), kPrivileged);
  if (!report.ok) return;

  auto* host = app->records.get<host::HostState>();
  if (host) {
    if (auto ready = app->services.ensure_host(*host); !ready) {
      set_status(*app, ready.error());
      return;
    }
  }
  std::string desk_url = host::desk_url(host ? host->base() : std::string(kLocalDeskBase));
  if (auto problem = host::url_problem(desk_url)) {
    set_status(*app, "Bad desk URL: " + *problem);
    return;
  }
  if (auto* pending = app->records.get<PendingLaunch>())
    pending->desk_url.with([&](std::optional<std::string>& kept) { kept = desk_url; });
  if (main_view(*app))
    app->shell->deliver_to_pages(kMainLabel, "desk-ready", desk_ready_delivery(desk_url),
                                 kPrivileged);
}

}  // namespace qev::app
