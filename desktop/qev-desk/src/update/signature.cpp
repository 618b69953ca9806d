/*
 * Decides with codesign whether a package may replace the running app. signature_refusal checks in
 * order: the package's own signature, deep and strict; the running app's team, read from
 * codesign's description; a requirement that ties the package to a Developer ID certificate Apple
 * issued to that team; and notarization. It returns the first refusal message, or nothing when
 * every check passes. Failures to run codesign itself become "codesign: …" messages.
 */
#include "update/signature.hpp"

#include <algorithm>

#include "core/process.hpp"
#include "core/text.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"

namespace qev::update {
namespace {

constexpr std::string_view kTeamKey = "TeamIdentifier=";

constexpr char kInvalidSignature[] =
    "The chosen app’s code signature is not valid. Refusing to replace KELVO Desk.";
constexpr char kNoRunningTeam[] =
    "This copy of KELVO Desk carries no team signature to check the new app against. Refusing "
    "to replace KELVO Desk.";

constexpr char kNotNotarized[] =
    "That app is not notarized by Apple. Refusing to replace KELVO Desk.";

std::string not_our_developer_id(const std::string& team) {
  return "That app is not signed with the Developer ID of team " + team +
         ". Refusing to replace KELVO Desk.";
}

std::string tool_failure(const SysError& error) {
  return "codesign: " + error.text();
}

// The team of a package, or a failure to run the tool.
Result<std::optional<std::string>, SysError> team_of(const std::string& package,
                                                     const Tools& tools) {
  auto run = proc::run_capture(
      tool_command(tools.codesign, {"-dv", "--verbose=2", text_argument(package)}));
  if (!run) return Failure{run.error()};
  // codesign failing on the running app means no team, which the caller reports as kNoRunningTeam.
  if (!run->status.success()) return std::optional<std::string>{};
  // codesign writes the description to standard error, not to standard output.
  return team_in_description(text::lossy_utf8(run->err));
}

// Whether the package satisfies the requirement text, or a failure to run the tool.
Result<bool, SysError> satisfies(const std::string& package, const std::string& requirement,
                                 const Tools& tools) {
  auto run = proc::run_capture(tool_command(
      tools.codesign, {"--verify", "--strict", "-R", "=" + requirement, text_argument(package)}));
  if (!run) return Failure{run.error()};
  return run->status.success();
}

}  // namespace

std::optional<std::string> running_package(const std::optional<std::string>& executable) {
  if (!executable) return std::nullopt;
  auto at = executable->find(".app/Contents/MacOS/");
  if (at == std::string::npos) return std::nullopt;
  // Adding 4 keeps ".app". For example, "/Applications/KELVO Desk.app/Contents/MacOS/x" gives
  // "/Applications/KELVO Desk.app". The first match in the path is used.
  return executable->substr(0, at + 4);
}

std::optional<std::string> team_in_description(std::string_view utf8_text) {
  while (!utf8_text.empty()) {
    std::size_t newline = utf8_text.find('\n');
    std::string_view line = utf8_text.substr(0, newline);
    utf8_text.remove_prefix(newline == std::string_view::npos ? utf8_text.size() : newline + 1);
    // The first line that starts with the key decides the answer. Later lines are not looked at.
    if (!line.starts_with(kTeamKey)) continue;
    std::string_view team = text::trim(line.substr(kTeamKey.size()));
    // Both "TeamIdentifier=" and "TeamIdentifier=not set" give no team.
    if (team.empty() || team == "not set") return std::nullopt;
    return std::string(team);
  }
  return std::nullopt;
}

std::optional<std::string> team_requirement(std::string_view team) {
  // Only capital letters and digits are accepted, so the team can sit between quotes in the
  // requirement text without escaping. "AB12CD34EF" passes, while "ab12" or an empty team gives no
  // requirement.
  bool plain = !team.empty() && std::all_of(team.begin(), team.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) return std::nullopt;
  return "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
         "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate "
         "leaf[subject.OU] = \"" +
         std::string(team) + "\"";
}

std::optional<std::string> signature_refusal(const std::string& package,
                                             const InstallContext& context) {
  const Tools& tools = context.tools;
  auto verify = proc::run_capture(
      tool_command(tools.codesign, {"--verify", "--deep", "--strict", text_argument(package)}));
  if (!verify) return tool_failure(verify.error());
  // This checks only that the package's signature is intact, not whose it is.
  if (!verify->status.success()) return kInvalidSignature;

  auto ours = running_package(context.executable);
  if (!ours) return kNoRunningTeam;
  auto our_team = team_of(*ours, tools);
  if (!our_team) return tool_failure(our_team.error());
  const std::optional<std::string>& expected = *our_team;
  // A running copy that codesign describes with no team is refused in the same way as one that is
  // not inside a .app.
  if (!expected) return kNoRunningTeam;

  auto requirement = team_requirement(*expected);
  if (!requirement) return kNoRunningTeam;
  // The team a package names in its description is only what it says: the
  // requirement holds only for a Developer ID certificate Apple issued to the team.
  auto signed_by_us = satisfies(package, *requirement, tools);
  if (!signed_by_us) return tool_failure(signed_by_us.error());
  if (!*signed_by_us) return not_our_developer_id(*expected);
  // The release staples Apple's ticket into the package, so this holds
  // without a network.
  auto notarized = satisfies(package, "notarized", tools);
  if (!notarized) return tool_failure(notarized.error());
  if (!*notarized) return kNotNotarized;
  return std::nullopt;
}

}  // namespace qev::update
