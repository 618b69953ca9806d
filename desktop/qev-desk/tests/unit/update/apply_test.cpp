#include "update/apply.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/process.hpp"
#include "update/signature.hpp"
#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev::testing;
using namespace qev::update;

TEST(ApplySrcApp, TheInstalledPackageBecomesExactlyTheNewOne) {
  UpdateWorld world;
  // A file found only in the old build must be gone afterwards, which shows the package is
  // replaced rather than merged.
  write_file(world.installed() / "Contents/Resources/dropped.txt", "only in the old build");
  fs::path picked = world.scratch() / "Downloads/KELVO Desk.app";
  make_package(picked, kIdentifier, "0.1.8");
  write_file(picked / "Contents/Resources/added.txt", "only in the new build");
  release_sign(picked, kTeam);
  fs::path applications = world.installed().parent_path();
  // A staging folder left by an earlier run; names_in must show that it was removed by the
  // install.
  write_file(applications / ".KELVO Desk.app.staging-0a1b2c3d4e5f/Contents/Info.plist", "left");

  auto outcome = apply_src_app(picked.string(), world.context().install);
  EXPECT_EQ(message_of(outcome), "installed at " + world.installed().string());
  // Whole-tree equality: added.txt is present and dropped.txt is gone.
  EXPECT_EQ(tree_of(world.installed()), tree_of(picked));
  EXPECT_EQ(names_in(applications), kOnlyTheInstalledPackage);
  // So it passes its own signature check.
  run_shell(shell_quote(standin("codesign")) + " --verify --deep --strict " +
            shell_quote(world.installed().string()));
}

// A copy cut short, as a full disk or a signal leaves it: ditto writes the
// new package, spoils part of it and then ends.
TEST(ApplySrcApp, ACopyCutShortLeavesTheInstalledPackageAsItWas) {
  // $2 is the destination ditto was given, so this writes into the fresh copy after the real ditto
  // has run.
  const std::string cut = "printf cut > \"$2/Contents/Resources/pad.bin\"\n";
  struct Case {
    std::string after_copy;
    std::string message;
  };
  const std::vector<Case> cases = {
      {cut + "kill -TERM $$", kCopyFailed},
      {cut + "kill -KILL $$", kCopyFailed},
      {cut + "exit 1", kCopyFailed},
      // The copy is checked: a ditto that reports success proves nothing.
      {cut + "exit 0", kCopyFailed},
      // The ticket lies outside the seal: the copy's check asks for it too.
      {"rm \"$2/Contents/CodeResources\"\nexit 0", kCopyFailed},
  };
  // Each case gets a fresh world, so one case's leftovers cannot hide another's.
  for (const Case& c : cases) {
    UpdateWorld world;
    fs::path picked = world.picked_build(200'000);
    auto context = world.context().install;
    context.tools.ditto = (world.tools_folder() / "ditto-cut-short").string();
    write_script(context.tools.ditto,
                 shell_quote(standin("ditto")) + " \"$1\" \"$2\"\n" + c.after_copy);
    auto before = tree_of(world.installed());
    EXPECT_EQ(message_of(apply_src_app(picked.string(), context)), c.message) << c.after_copy;
    EXPECT_EQ(tree_of(world.installed()), before) << c.after_copy;
    EXPECT_EQ(names_in(world.installed().parent_path()), kOnlyTheInstalledPackage) << c.after_copy;
  }
}

// An immutable package cannot be moved, so the swap fails, as it does on a
// volume that cannot swap.
TEST(ApplySrcApp, ASwapThatFailsLeavesTheInstalledPackageAsItWas) {
  UpdateWorld world;
  fs::path picked = world.picked_build();
  std::string installed = world.installed().string();
  auto before = tree_of(world.installed());
  // chattr on Linux, chflags on the Mac.
  auto immutable = [&](const char* linux_flag, const char* mac_flag) {
    // The flags and the installed path go in as positional parameters, not as script text.
    // Whichever of chattr and chflags works on this system sets the flag.
    auto run = qev::proc::run_capture(
        {"/bin/sh",
         {"-c", "chattr \"$1\" \"$3\" 2>/dev/null || chflags \"$2\" \"$3\" 2>/dev/null", "-",
          linux_flag, mac_flag, installed}});
    return run.ok() && run->status.success();
  };
  // Setting the flag may need privileges or a filesystem that supports it, so the test skips
  // instead of failing.
  if (!immutable("+i", "uchg")) GTEST_SKIP() << "no immutable flag here";
  auto outcome = apply_src_app(picked.string(), world.context().install);
  // The flag is cleared right after the call and before the checks, so the package can be removed
  // afterwards.
  immutable("-i", "nouchg");
  EXPECT_EQ(message_of(outcome),
            "Could not put the new app in place of the installed one: Operation not permitted "
            "(os error 1). The installed app is unchanged.");
  EXPECT_EQ(tree_of(world.installed()), before);
  EXPECT_EQ(names_in(world.installed().parent_path()), kOnlyTheInstalledPackage);
}

TEST(ApplySrcApp, OnlyAPathNamingAnAppPackageIsExamined) {
  struct Case {
    std::string path;
    bool examined;
  };
  // A path is examined only when its last name ends in lower-case .app, after a trailing slash or
  // '.' is dropped. '..', the upper-case extension, .app.zip and an invalid UTF-8 name are not
  // examined.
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
  // The recording defaults logs its second argument, the plist it was asked to read, and answers a
  // foreign identifier, so every examined path ends in that refusal.
  context.tools.defaults = (world.tools_folder() / "recording-defaults").string();
  write_script(context.tools.defaults,
               "echo \"$2\" >> " + shell_quote(calls) + "\necho com.example.other");
  for (const auto& c : cases) {
    // The log is cleared for each case, so a path that is not examined must leave it empty.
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
  // The script logs each argument in brackets and then fails, so the log shows exactly what
  // defaults received: an empty argument where the path was.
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
  // An executable outside any .app/Contents/MacOS has no package, and neither does an unknown
  // executable.
  EXPECT_EQ(running_package("/work/build/qev-desk"), std::nullopt);
  EXPECT_EQ(running_package(std::nullopt), std::nullopt);
}

TEST(Signature, TheTeamBecomesADeveloperIdRequirement) {
  EXPECT_EQ(team_requirement("ABCDE12345"),
            "anchor apple generic and certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ "
            "and certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and certificate "
            "leaf[subject.OU] = \"ABCDE12345\"");
  // Empty text, 'not set', lower case, quotes, spaces, newlines and a comment end are all refused,
  // so none of them reaches the requirement text.
  for (const char* team :
       {"", "not set", "qevteam001", "AB\" or anchor apple \"", "AB CD", "AB\nCD", "AB*/CD"})
    EXPECT_EQ(team_requirement(team), std::nullopt) << team;
}

// The team a new package describes is only what it says: it must satisfy the
// running team's Developer ID requirement, handed to codesign as requirement
// text, and then the notarization requirement.
TEST(Signature, OnlyANotarizedPackageOfTheRunningTeamsDeveloperIdPasses) {
  constexpr char kRunningTeam[] = "ABCDE12345";
  const std::string not_ours =
      "That app is not signed with the Developer ID of team ABCDE12345. Refusing to replace KELVO "
      "Desk.";
  const std::string not_notarized =
      "That app is not notarized by Apple. Refusing to replace KELVO Desk.";
  UpdateWorld world;
  release_sign(world.installed(), kRunningTeam);
  auto context = world.context().install;
  std::filesystem::path package = world.scratch() / "new/KELVO Desk.app";
  make_package(package, kIdentifier, "0.1.8");
  std::string calls = (world.scratch() / "codesign-calls").string();
  context.tools.codesign = (world.tools_folder() / "recording-codesign").string();
  write_script(context.tools.codesign, "printf '%s|' \"$@\" >> " + shell_quote(calls) +
                                           "\necho >> " + shell_quote(calls) + "\nexec " +
                                           shell_quote(standin("codesign")) + " \"$@\"");
  // The log line expected for the Developer ID check: the requirement text is passed after -R with
  // a leading =.
  const std::string asked_developer_id =
      "--verify|--strict|-R|=" + *team_requirement(kRunningTeam) + "|" + package.string() + "|\n";
  const std::string asked_notarized = "--verify|--strict|-R|=notarized|" + package.string() + "|\n";
  struct Case {
    std::string name;
    std::string identity;
    bool stapled;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"Developer ID, notarized", developer_id(kRunningTeam), true, std::nullopt},
      {"Apple Development of the team", apple_development(kRunningTeam), false, not_ours},
      {"Developer ID of another team, notarized", developer_id("OTHERTEAM9"), true, not_ours},
      {"ad hoc", "-", false, not_ours},
      {"Developer ID, not notarized", developer_id(kRunningTeam), false, not_notarized},
  };
  for (const Case& c : cases) {
    // Every case re-signs the same package, so whatever the previous case left in
    // Contents/CodeResources is removed first.
    std::filesystem::remove_all(package / "Contents/CodeResources");
    sign_package(package, c.identity);
    if (c.stapled) staple_package(package);
    std::remove(calls.c_str());
    EXPECT_EQ(signature_refusal(package.string(), context), c.refusal) << c.name;
    std::string asked = read_file(calls);
    // The Developer ID check is asked in every case, including the refused ones.
    EXPECT_NE(asked.find(asked_developer_id), std::string::npos) << c.name << ": " << asked;
    // Notarization is asked of our Developer ID's packages only.
    EXPECT_EQ(asked.find(asked_notarized) != std::string::npos, c.refusal != not_ours)
        << c.name << ": " << asked;
  }
}

// The updater's tests stand on the stand-in codesign: it reads a requirement
// clause by clause, and one it does not know is an error, never a pass.
TEST(Signature, TheStandInChecksEachClauseAndRefusesUnknownOnes) {
  ScratchDir scratch;
  const std::filesystem::path released = scratch / "released/KELVO Desk.app";
  const std::filesystem::path development = scratch / "development/KELVO Desk.app";
  for (const auto& package : {released, development}) make_package(package, kIdentifier, "0.1.8");
  release_sign(released, "ABCDE12345");
  sign_package(development, apple_development("ABCDE12345"));
  constexpr int kHolds = 0, kUnknown = 1, kFails = 3;
  struct Case {
    std::filesystem::path package;
    std::string requirement;
    int status;
  };
  const std::vector<Case> cases = {
      {released, "=notarized and certificate leaf[subject.OU] = ABCDE12345", kHolds},
      {released, "=certificate 1[field.1.2.840.113635.100.6.2.6] exists", kHolds},
      {released, "=certificate leaf[subject.OU] = \"ABCDE1234\"", kFails},
      {development, "=anchor apple generic and certificate leaf[subject.OU] = ABCDE12345", kHolds},
      {development, "=certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */", kFails},
      {development, "=notarized", kFails},
      {released, "=anchor apple generic or notarized", kUnknown},
      {released, "=identifier \"show.varnel.kelvo-desk\"", kUnknown},
      {released, "=notarized and", kUnknown},
      {released, "=notarized /* open", kUnknown},
      {released, "=", kUnknown},
  };
  for (const Case& c : cases) {
    auto run = qev::proc::run_capture(
        {standin("codesign"), {"--verify", "-R", c.requirement, c.package.string()}});
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->status.code, c.status) << c.requirement << "\n" << run->err;
  }
}

TEST(Signature, TheTeamComesFromItsOwnLine) {
  EXPECT_EQ(team_in_description("Executable=/a\nTeamIdentifier=AB12CD34EF\nSealed=1\n"),
            "AB12CD34EF");
  // Trailing blanks and a carriage return are trimmed. 'not set', an empty value and the key
  // inside another line give no team.
  EXPECT_EQ(team_in_description("TeamIdentifier=AB12CD34EF \r\n"), "AB12CD34EF");
  EXPECT_EQ(team_in_description("TeamIdentifier=not set\n"), std::nullopt);
  EXPECT_EQ(team_in_description("TeamIdentifier=\n"), std::nullopt);
  EXPECT_EQ(team_in_description("Authority=x TeamIdentifier=AB\n"), std::nullopt);
  EXPECT_EQ(team_in_description(""), std::nullopt);
}

}  // namespace
