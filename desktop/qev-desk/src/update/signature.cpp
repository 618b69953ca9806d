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

std::string other_team(const std::string& team) {
  return "That app is not signed by team " + team + ". Refusing to replace KELVO Desk.";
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
  if (!run->status.success()) return std::optional<std::string>{};
  return team_in_description(text::lossy_utf8(run->err));
}

}  // namespace

std::optional<std::string> running_package(const std::optional<std::string>& executable) {
  if (!executable) return std::nullopt;
  auto at = executable->find(".app/Contents/MacOS/");
  if (at == std::string::npos) return std::nullopt;
  return executable->substr(0, at + 4);
}

std::optional<std::string> team_in_description(std::string_view utf8_text) {
  while (!utf8_text.empty()) {
    std::size_t newline = utf8_text.find('\n');
    std::string_view line = utf8_text.substr(0, newline);
    utf8_text.remove_prefix(newline == std::string_view::npos ? utf8_text.size() : newline + 1);
    if (!line.starts_with(kTeamKey)) continue;
    std::string_view team = text::trim(line.substr(kTeamKey.size()));
    if (team.empty() || team == "not set") return std::nullopt;
    return std::string(team);
  }
  return std::nullopt;
}

std::optional<std::string> team_requirement(std::string_view team) {
  bool plain = !team.empty() && std::all_of(team.begin(), team.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
  if (!plain) return std::nullopt;
  return "anchor apple generic and certificate leaf[subject.OU] = \"" + std::string(team) + "\"";
}

std::optional<std::string> signature_refusal(const std::string& package,
                                             const InstallContext& context) {
  const Tools& tools = context.tools;
  auto verify = proc::run_capture(
      tool_command(tools.codesign, {"--verify", "--deep", "--strict", text_argument(package)}));
  if (!verify) return tool_failure(verify.error());
  if (!verify->status.success()) return kInvalidSignature;

  auto ours = running_package(context.executable);
  if (!ours) return kNoRunningTeam;
  auto our_team = team_of(*ours, tools);
  if (!our_team) return tool_failure(our_team.error());
  const std::optional<std::string>& expected = *our_team;
  if (!expected) return kNoRunningTeam;

  auto requirement = team_requirement(*expected);
  if (!requirement) return kNoRunningTeam;
  // The team a package names in its description is only what it says: the
  // requirement holds only for a certificate Apple issued to the team.
  auto satisfies = proc::run_capture(tool_command(
      tools.codesign, {"--verify", "--strict", "-R", "=" + *requirement, text_argument(package)}));
  if (!satisfies) return tool_failure(satisfies.error());
  if (!satisfies->status.success()) return other_team(*expected);
  return std::nullopt;
}

}  // namespace qev::update
