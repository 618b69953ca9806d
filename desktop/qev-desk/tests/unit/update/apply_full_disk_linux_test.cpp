#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "update/apply.hpp"
#include "update_world.hpp"

namespace {

namespace fs = std::filesystem;
using namespace qev::testing;
using namespace qev::update;

// Runs `body` on a thread of its own, in a mount namespace of its own in which
// `folder` is an empty tmpfs of `bytes`; the tools it runs are born into that
// namespace. False when the system allows none of it (it takes root).
bool on_small_volume(const fs::path& folder, std::size_t bytes, const std::function<void()>& body) {
  bool mounted = false;
  std::thread([&] {
    // The namespace's mounts stay its own: nothing reaches the test's.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      return;
    std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) return;
    mounted = true;
    body();
  }).join();
  return mounted;
}

TEST(ApplySrcApp, ADiskThatFillsDuringTheCopyLeavesTheInstalledPackageAsItWas) {
  UpdateWorld world;
  fs::path picked = world.picked_build(3'000'000);
  fs::path applications = world.installed().parent_path();
  bool ran = on_small_volume(applications, 2 << 20, [&] {
    // The installed package on a volume with room for only part of the new one.
    make_package(world.installed(), kIdentifier, kRunningVersion, 1'000'000);
    release_sign(world.installed(), kTeam);
    auto before = tree_of(world.installed());
    EXPECT_EQ(message_of(apply_src_app(picked.string(), world.context().install)), kCopyFailed);
    EXPECT_EQ(tree_of(world.installed()), before);
    EXPECT_EQ(names_in(applications), kOnlyTheInstalledPackage);
  });
  if (!ran) GTEST_SKIP() << "no mount namespace for a small volume (needs root)";
}

}  // namespace
