/*
 * Serialises a preflight report to JSON. Keys keep insertion order, so each check reads id, ok,
 * fatal, title, detail, and the report reads ok, machine, os, arch, checks.
 */
#include "preflight/report.hpp"

#include "core/json_text.hpp"

namespace qev::preflight {

nlohmann::ordered_json to_json_value(const Report& report) {
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const Check& check : report.checks) {
    checks.push_back({{"id", check.id},
                      {"ok", check.ok},
                      {"fatal", check.fatal},
                      {"title", check.title},
                      {"detail", check.detail}});
  }
  return {{"ok", report.ok},
          {"machine", report.machine},
          {"os", report.os},
          {"arch", report.arch},
          {"checks", std::move(checks)}};
}

std::string to_json(const Report& report) {
  return json_text(to_json_value(report));
}

}  // namespace qev::preflight
