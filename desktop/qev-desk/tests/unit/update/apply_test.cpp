#include "update/apply.hpp"

#include <gtest/gtest.h>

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
    ASSERT_TRUE(std::holds_alternative<Failure>(outcome)) << c.path;
    const std::string& message = std::get<Failure>(outcome).message;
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
  EXPECT_EQ(std::get<Failure>(outcome).message, "Could not read the chosen app’s identifier.");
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
