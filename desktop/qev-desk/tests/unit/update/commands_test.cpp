/*
 * Tests how the update commands handle the shared UpdateState. start_feed_update runs the feed job
 * on a background thread and refuses a second one, and install_app_from_disk shows a picker and
 * then installs. Both refuse outside an app package or once the state's lock is broken. The later
 * tests race the two commands through the picker callback and through a ditto that waits for a
 * go-ahead file, checking that whichever job takes the state first keeps it.
 */
#include "update/commands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>

#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace qev::testing;
using namespace qev::update;

// A callback that throws inside with() leaves the state's lock broken, which the refusal tests
// then expect to be reported as a poisoned lock.
void break_lock(UpdateState& state) {
  EXPECT_THROW(state.with([](UpdateJob&) { throw std::runtime_error("holder failed"); }),
               std::runtime_error);
}

// A picker that must not be shown.
std::optional<std::string> no_picker() {
  ADD_FAILURE() << "the picker was shown";
  return std::nullopt;
}

// The answer's JSON, or the rejection message.
std::string payload_of(const CommandResult& answer) {
  return answer ? *answer : answer.error();
}

std::string json_text(const std::string& message) {
  return nlohmann::json(message).dump();
}

TEST(StartFeedUpdate, RunsTheJobOnItsOwnThreadAndRefusesASecond) {
  UpdateWorld world;
  // The feed answers after 1.5 s, so the job is still running when the second start and the status
  // read happen.
  world.publish_feed(UpdateWorld::feed_json(kRunningVersion, "https://h/x.dmg"), 1500ms);
  auto state = std::make_shared<UpdateState>();

  auto first = start_feed_update(state, world.context());
  ASSERT_TRUE(first.ok()) << payload_of(first);
  // Either status is valid, depending on whether the thread has logged its first line before the
  // answer is built.
  EXPECT_TRUE(
      payload_of(first) ==
          R"({"running":true,"phase":"starting","progress":4,"logTail":"","error":null,"done":false,"success":false})" ||
      payload_of(first) ==
          R"({"running":true,"phase":"starting","progress":4,"logTail":"Checking the update feed…\n","error":null,"done":false,"success":false})")
      << payload_of(first);

  auto second = start_feed_update(state, world.context());
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(payload_of(second), "Update already running");
  // The status keeps answering while the feed is slow.
  auto during = job_status(*state);
  EXPECT_TRUE(during.running);
  EXPECT_EQ(during.phase, "starting");

  ASSERT_TRUE(wait_until_done(*state, 30s));
  auto status = job_status(*state);
  EXPECT_TRUE(status.success);
  EXPECT_EQ(status.log, "Checking the update feed…\nAlready on " + kRunningVersion + ".\n");
  // The refused second start must not have fetched the feed.
  EXPECT_EQ(world.server().hits("/feed"), 1);
}

TEST(StartFeedUpdate, RunsAWholeUpdateInTheBackground) {
  UpdateWorld world;
  world.publish_build("0.1.8");
  auto state = std::make_shared<UpdateState>();
  ASSERT_TRUE(start_feed_update(state, world.context()).ok());
  ASSERT_TRUE(wait_until_done(*state, 60s));
  EXPECT_TRUE(job_status(*state).success) << job_status(*state).error.value_or("");
  EXPECT_EQ(world.installed_build(), "0.1.8");
}

TEST(StartFeedUpdate, RefusesOutsideAPackageAndOnABrokenLock) {
  UpdateWorld world;
  world.publish_feed(UpdateWorld::feed_json("0.1.8", "https://h/x.dmg"));
  auto state = std::make_shared<UpdateState>();
  auto context = world.context();
  // An executable outside an app package, and then no executable at all, both give the
  // browser-desk refusal.
  context.install.executable = (world.scratch() / "build/qev-desk").string();
  auto outside = start_feed_update(state, context);
  EXPECT_FALSE(outside.ok());
  EXPECT_EQ(payload_of(outside), "Update Now only works in the Mac app, not the browser desk.");
  context.install.executable.reset();
  EXPECT_EQ(payload_of(start_feed_update(state, context)),
            "Update Now only works in the Mac app, not the browser desk.");
  EXPECT_FALSE(job_status(*state).running);

  // With the lock broken, start must refuse before any thread begins.
  break_lock(*state);
  auto broken = start_feed_update(state, world.context());
  EXPECT_FALSE(broken.ok());
  EXPECT_EQ(payload_of(broken), "poisoned lock: another task failed inside");
  // Waits long enough for a wrongly started thread to have fetched the feed.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(world.server().hits("/feed"), 0) << "no thread may start";
}

TEST(InstallFromDisk, InstallsThePickedPackage) {
  UpdateWorld world;
  fs::path picked = world.scratch() / "Downloads/KELVO Desk.app";
  make_package(picked, kIdentifier, "0.1.9");
  release_sign(picked, kTeam);
  UpdateState state;
  bool shown = false;
  auto answer = install_app_from_disk(state, world.context().install, [&] {
    shown = true;
    // No job is marked as running while the picker is open.
    EXPECT_FALSE(job_status(state).running);
    return std::optional<std::string>(picked.string());
  });
  EXPECT_TRUE(shown);
  ASSERT_TRUE(answer.ok()) << payload_of(answer);
  std::string destination = world.installed().string();
  // The command answers with the message as a JSON string, while the job log carries a shorter
  // form of it.
  EXPECT_EQ(payload_of(answer),
            json_text("Installed over " + destination + ". Relaunch to run the new build."));
  auto status = job_status(state);
  EXPECT_TRUE(status.success);
  EXPECT_EQ(status.progress, 100);
  EXPECT_EQ(status.phase, "done");
  EXPECT_EQ(status.log, "Installed over " + destination + ". Relaunch to run it.\n");
  EXPECT_EQ(world.installed_build(), "0.1.9");
}

TEST(InstallFromDisk, ACancelledPickerLeavesTheJobAsItWas) {
  UpdateWorld world;
  UpdateState state;
  // A finished, successful job whose status must survive the cancelled picker untouched.
  start_job(state, "starting", 4);
  job_push(state, "done", 100, "Already on 0.1.7.");
  job_ok(state);
  auto before = update_job_status(state);
  // Both no choice and an empty path count as a cancelled picker.
  for (auto choice : {std::optional<std::string>(), std::optional<std::string>("")}) {
    auto answer = install_app_from_disk(state, world.context().install, [&] { return choice; });
    EXPECT_FALSE(answer.ok());
    EXPECT_EQ(payload_of(answer), "No app chosen.");
    EXPECT_EQ(update_job_status(state), before);
  }
}

TEST(InstallFromDisk, RefusalsOfThePackageFailTheJobWithTheSameMessage) {
  struct Case {
    std::string name;
    std::string folder;
    std::string identifier;
    std::string error;
  };
  // Identifier matching is exact: a prefix of the expected identifier and an identifier that only
  // starts with it are both refused.
  const std::vector<Case> cases = {
      {"another identifier", "Other/KELVO Desk.app", "com.example.other",
       "That app is com.example.other, not show.varnel.kelvo-desk. Refusing to replace KELVO "
       "Desk."},
      {"an identifier that is only its start", "Other/KELVO Desk.app", "show.varnel.kelvo",
       "That app is show.varnel.kelvo, not show.varnel.kelvo-desk. Refusing to replace KELVO "
       "Desk."},
      {"an identifier that only starts like it", "Other/KELVO Desk.app",
       "show.varnel.kelvo-desk.helper",
       "That app is show.varnel.kelvo-desk.helper, not show.varnel.kelvo-desk. Refusing to "
       "replace KELVO Desk."},
      {"the volume of an image", "Volumes/KELVO Desk", kIdentifier,
       "Pick KELVO Desk.app (the application package), not the DMG."},
      {"upper-case extension", "Other/KELVO Desk.APP", kIdentifier,
       "Pick KELVO Desk.app (the application package), not the DMG."},
      {"no Info.plist", "Empty.app", "", "Could not read the chosen app’s identifier."},
  };
  for (const auto& c : cases) {
    UpdateWorld world;
    fs::path picked = world.scratch() / c.folder;
    fs::create_directories(picked);
    // Without an identifier the folder stays empty, so there is no Info.plist to read.
    if (!c.identifier.empty()) {
      make_package(picked, c.identifier, "0.1.9");
      release_sign(picked, kTeam);
    }
    UpdateState state;
    auto answer = install_app_from_disk(state, world.context().install, [&] {
      return std::optional<std::string>(picked.string());
    });
    EXPECT_FALSE(answer.ok()) << c.name;
    EXPECT_EQ(payload_of(answer), c.error) << c.name;
    auto status = job_status(state);
    EXPECT_EQ(status.error, c.error) << c.name;
    EXPECT_EQ(status.phase, "failed") << c.name;
    // Refusals fail the job at progress 86 with an empty log, and the installed build keeps its
    // version.
    EXPECT_EQ(status.progress, 86) << c.name;
    EXPECT_EQ(status.log, "") << c.name;
    EXPECT_EQ(world.installed_build(), kRunningVersion) << c.name;
  }
}

TEST(InstallFromDisk, RefusesBeforeThePickerOutsideAPackageWhileAJobRunsOrOnABrokenLock) {
  UpdateWorld world;
  UpdateState state;
  auto context = world.context().install;
  context.executable = (world.scratch() / "build/qev-desk").string();
  // Each refusal comes before the picker, and no_picker turns any call to it into a test failure.
  EXPECT_EQ(payload_of(install_app_from_disk(state, context, no_picker)),
            "Install from file only works in the Mac app, not the browser desk.");

  // A job marked running makes the command refuse and leaves that job's phase as it was.
  start_job(state, "starting", 4);
  EXPECT_EQ(payload_of(install_app_from_disk(state, world.context().install, no_picker)),
            "Update already running");
  EXPECT_EQ(job_status(state).phase, "starting");

  break_lock(state);
  auto broken = install_app_from_disk(state, world.context().install, no_picker);
  EXPECT_FALSE(broken.ok());
  EXPECT_EQ(payload_of(broken), "poisoned lock: another task failed inside");
}

TEST(InstallFromDisk, AFeedUpdateStartedWhileThePickerIsOpenKeepsTheJob) {
  UpdateWorld world;
  // The feed answers after 0.5 s, so the feed job is still running when the picker returns.
  world.publish_feed(UpdateWorld::feed_json(kRunningVersion, "https://h/x.dmg"), 500ms);
  fs::path picked = world.scratch() / "Downloads/KELVO Desk.app";
  make_package(picked, kIdentifier, "0.1.9");
  release_sign(picked, kTeam);
  auto state = std::make_shared<UpdateState>();
  auto answer = install_app_from_disk(*state, world.context().install, [&] {
    // Starting the feed job inside the picker makes it the running job, so the install then
    // refuses rather than take over the state.
    EXPECT_TRUE(start_feed_update(state, world.context()).ok());
    return std::optional<std::string>(picked.string());
  });
  EXPECT_FALSE(answer.ok());
  EXPECT_EQ(payload_of(answer), "Update already running");
  ASSERT_TRUE(wait_until_done(*state, 30s));
  auto status = job_status(*state);
  EXPECT_TRUE(status.success);
  EXPECT_EQ(status.log, "Checking the update feed…\nAlready on " + kRunningVersion + ".\n");
  // The picked 0.1.9 build was never installed.
  EXPECT_EQ(world.installed_build(), kRunningVersion);
}

TEST(InstallFromDisk, AFeedUpdateIsRefusedWhileAnInstallCopies) {
  UpdateWorld world;
  world.publish_feed(UpdateWorld::feed_json("0.1.8", "https://h/x.dmg"));
  fs::path picked = world.scratch() / "Downloads/KELVO Desk.app";
  make_package(picked, kIdentifier, "0.1.9");
  release_sign(picked, kTeam);
  auto context = world.context();
  // ditto waits for the go-ahead file, at most ten seconds.
  fs::path go = world.scratch() / "go";
  context.install.tools.ditto = (world.tools_folder() / "waiting-ditto").string();
  // The loop polls every 20 ms up to 500 times, which gives the ten seconds stated above.
  write_script(context.install.tools.ditto,
               "i=0; while [ ! -e " + shell_quote(go.string()) +
                   " ] && [ $i -lt 500 ]; do sleep 0.02; i=$((i+1)); done\nexec " +
                   shell_quote(standin("ditto")) + " \"$@\"");
  auto state = std::make_shared<UpdateState>();
  // The install runs on its own thread because its ditto blocks until the go-ahead appears.
  std::thread install([&] {
    auto answer = install_app_from_disk(
        *state, context.install, [&] { return std::optional<std::string>(picked.string()); });
    EXPECT_TRUE(answer.ok()) << payload_of(answer);
  });
  // Waits, at most ten seconds, until the install job reaches the install phase, so the feed start
  // below meets a job in the middle of copying.
  auto until = std::chrono::steady_clock::now() + 10s;
  while (job_status(*state).phase != "install" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(10ms);
  // The go-ahead is written only after the refused start, so the copy is still blocked when
  // start_feed_update runs.
  auto refused = start_feed_update(state, context);
  write_file(go, "");
  install.join();
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(payload_of(refused), "Update already running");
  // A refused feed update never fetches the feed.
  EXPECT_EQ(world.server().hits("/feed"), 0);
  EXPECT_EQ(world.installed_build(), "0.1.9");
}

}  // namespace
