#include "update/apply.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update/signature.hpp"
#include "update_world.hpp"

namespace {

using namespace qev::testing;
using namespace qev::update;

TEST(ApplySrcApp, OnlyAPathNamingAnAppPackageIsExamined) {
  struct Case {
    std::string path;
    bool examined;
  };
  const std::vector<Case> cases = {
      {"/Volumes/KELVO Desk/KELVO Desk.app", true},
      {"/Volumes/KELVO Desk/KELVO Desk.app/", true},
      {"/Volumes/KELVO Desk/KELVO Desk.app/.", true},
      {"relative/Other.app", true},
      {".app", true},
      {"/Volumes/KELVO Desk", false},
      {"/Volumes/KELVO Desk/KELVO Desk.APP", false},
      {"/Volumes/KELVO Desk/KELVO Desk.app.zip", false},
      {"/", false},
      {"", false},
      {".", false},
      {"KELVO Desk.app/..", false},
      {"/x/\xff.app", false},
  };
  UpdateWorld world;
  auto context = world.context().install;
  std::string calls = (world.scratch() / "defaults-calls").string();
  context.tools.defaults = (world.tools_folder() / "recording-defaults").string();
  write_script(context.tools.defaults,
               "echo \"$2\" >> " + shell_quote(calls) + "\necho com.example.other");
  for (const auto& c : cases) {
    std::remove(calls.c_str());
    auto outcome = apply_src_app(c.path, context);
    ASSERT_FALSE(outcome.ok()) << c.path;
    const std::string& message = outcome.error();
    if (c.examined) {
      EXPECT_TRUE(message.starts_with("That app is com.example.other, not ")) << c.path;
      EXPECT_TRUE(read_file(calls).ends_with("/Contents/Info.plist\n")) << c.path;
    } else {
      EXPECT_EQ(message, "Pick KELVO Desk.app (the application package), not the DMG.") << c.path;
      EXPECT_EQ(read_file(calls), "") << c.path;
    }
  }
}

TEST(ApplySrcApp, AnInvalidUtf8PathReachesDefaultsAsAnEmptyArgument) {
  UpdateWorld world;
  auto context = world.context().install;
  std::string calls = (world.scratch() / "defaults-calls").string();
  context.tools.defaults = (world.tools_folder() / "recording-defaults").string();
  write_script(context.tools.defaults, "printf '[%s]' \"$@\" > " + shell_quote(calls) + "; exit 1");
  auto outcome = apply_src_app("/x/\xff/KELVO Desk.app", context);
  EXPECT_EQ(outcome.error(), "Could not read the chosen app’s identifier.");
  EXPECT_EQ(read_file(calls), "[read][][CFBundleIdentifier]");
}

TEST(Signature, RunningPackageIsTheAppAroundTheExecutable) {
  EXPECT_EQ(running_package("/Applications/KELVO Desk.app/Contents/MacOS/qev-desk"),
            "/Applications/KELVO Desk.app");
  EXPECT_EQ(running_package("/Users/p/Downloads/Copy.app/Contents/MacOS/qev-desk"),
            "/Users/p/Downloads/Copy.app");
  EXPECT_EQ(running_package("/work/build/qev-desk"), std::nullopt);
  EXPECT_EQ(running_package(std::nullopt), std::nullopt);
}

TEST(Signature, TheTeamBecomesADeveloperIdRequirement) {
  EXPECT_EQ(team_requirement("QEVTEAM001"),
            "anchor apple generic and certificate leaf[subject.OU] = \"QEVTEAM001\"");
  for (const char* team : {"", "qevteam001", "AB\" or anchor apple \"", "AB CD", "AB\nCD"})
    EXPECT_EQ(team_requirement(team), std::nullopt) << team;
}

// The team a new package describes is only what it says: it must satisfy the
// running team's requirement, handed to codesign as requirement text.
TEST(Signature, TheNewPackageMustSatisfyTheRunningTeamsRequirement) {
  UpdateWorld world;
  auto context = world.context().install;
  std::filesystem::path package = world.scratch() / "new/KELVO Desk.app";
  make_package(package, kIdentifier, "0.1.8");
  std::string calls = (world.scratch() / "codesign-calls").string();
  context.tools.codesign = (world.tools_folder() / "recording-codesign").string();
  write_script(context.tools.codesign, "printf '%s|' \"$@\" >> " + shell_quote(calls) +
                                           "\necho >> " + shell_quote(calls) + "\nexec " +
                                           shell_quote(standin("codesign")) + " \"$@\"");
  std::string asked =
      "--verify|--strict|-R|=anchor apple generic and certificate "
      "leaf[subject.OU] = \"QEVTEAM001\"|" +
      package.string() + "|\n";
  struct Case {
    const char* team;
    std::optional<std::string> refusal;
  };
  const Case cases[] = {
      {kTeam, std::nullopt},
      {"OTHERTEAM9", "That app is not signed by team QEVTEAM001. Refusing to replace KELVO Desk."},
      {"-", "That app is not signed by team QEVTEAM001. Refusing to replace KELVO Desk."},
  };
  for (const auto& c : cases) {
    sign_package(package, c.team);
    std::remove(calls.c_str());
    EXPECT_EQ(signature_refusal(package.string(), context), c.refusal) << c.team;
    EXPECT_NE(read_file(calls).find(asked), std::string::npos)
        << c.team << ": " << read_file(calls);
  }
}

TEST(Signature, TheTeamComesFromItsOwnLine) {
  EXPECT_EQ(team_in_description("Executable=/a\nTeamIdentifier=AB12CD34EF\nSealed=1\n"),
            "AB12CD34EF");
  EXPECT_EQ(team_in_description("TeamIdentifier=AB12CD34EF \r\n"), "AB12CD34EF");
  EXPECT_EQ(team_in_description("TeamIdentifier=not set\n"), std::nullopt);
  EXPECT_EQ(team_in_description("TeamIdentifier=\n"), std::nullopt);
  EXPECT_EQ(team_in_description("Authority=x TeamIdentifier=AB\n"), std::nullopt);
  EXPECT_EQ(team_in_description(""), std::nullopt);
}

}  // namespace
