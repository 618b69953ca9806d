/*
 * Builds a throwaway machine for update tests inside a ScratchDir. The constructor installs a
 * release-signed package of the running version at installed(). It also writes an hdiutil wrapper
 * in tools_folder() that sets QEV_STANDIN_ROOT to standin_root() and execs the tools/macos hdiutil
 * with the same arguments. context() points an UpdateContext at these tools and folders and at the
 * LoopbackServer, where tests publish feeds and images. Afterwards, installed_build,
 * attached_images and download_left read back what the update left behind.
 */
#include "update_world.hpp"

#include <memory>
#include <thread>

#include "update/feed_update.hpp"

namespace qev::testing {

namespace fs = std::filesystem;

// scratch_ is declared before server_ and closed_port_, so the folder exists before anything else
// is built. make_package must run before release_sign, which needs the package's files in place.
UpdateWorld::UpdateWorld(const fs::path& base) : scratch_(base), closed_port_(closed_port()) {
  make_package(installed(), kIdentifier, kRunningVersion);
  release_sign(installed(), kTeam);
  write_script(tools_folder() / "hdiutil",
               "QEV_STANDIN_ROOT=" + shell_quote(standin_root().string()) + " exec " +
                   shell_quote(standin("hdiutil")) + " \"$@\"");
}

update::UpdateContext UpdateWorld::context() const {
  update::UpdateContext context;
  context.install.tools.curl = "/usr/bin/curl";
  context.install.tools.hdiutil = (tools_folder() / "hdiutil").string();
  context.install.tools.defaults = standin("defaults");
  context.install.tools.ditto = standin("ditto");
  context.install.tools.open = standin("open");
  context.install.tools.codesign = standin("codesign");
  context.install.identifier = kIdentifier;
  context.install.executable = (installed() / "Contents/MacOS/qev-desk").string();
  std::string closed = "http://127.0.0.1:" + std::to_string(closed_port_) + "/latest.json";
  // Only source 1 reaches the server. Sources 2 and 3 name the closed port, so any fallback to
  // them cannot connect.
  context.feed.urls = {server_.url("/feed"), closed, closed};
  context.temp_folder = temp().string();
  context.volumes_root = standin_root().string();
  context.support_folder = support().string();
  return context;
}

void UpdateWorld::publish_feed(const std::string& body, std::chrono::milliseconds delay) {
  server_.route("/feed", {200, body, delay});
}

std::string UpdateWorld::feed_json(const std::string& version, const std::string& dmg) {
  return R"({"version":")" + version + R"(","dmg":")" + dmg + R"(","name":"KELVO Desk"})";
}

fs::path UpdateWorld::new_volume(const std::string& name) {
  fs::path volume = scratch_ / "images" / name;
  fs::create_directories(volume);
  return volume;
}

std::string UpdateWorld::serve_image(const fs::path& volume, const std::string& version) {
  std::string path = "/KELVO-Desk_" + version + "_aarch64.dmg";
  // The image is read once here, so later changes to the volume folder do not reach the served
  // bytes.
  server_.route(path, {200, make_image(volume)});
  return server_.url(path);
}

std::string UpdateWorld::publish_build(const std::string& build, const std::string& identifier,
                                       const std::string& team) {
  fs::path volume = new_volume("KELVO Desk " + build);
  make_package(volume / "KELVO Desk.app", identifier, build, 1'000'000);
  release_sign(volume / "KELVO Desk.app", team);
  write_file(volume / "ReadMe.txt", "Drag KELVO Desk to Applications.\n");
  // Every file is written and signed before serve_image archives the folder, and the feed is
  // published last, once the image's URL is known.
  std::string url = serve_image(volume, build);
  publish_feed(feed_json(build, url));
  return url;
}

int UpdateWorld::attached_images() const {
  int count = 0;
  std::error_code ignored;
  // A missing folder counts as empty, because the error_code constructor leaves the iterator at
  // its end.
  for (const auto& folder : {standin_root() / "Volumes", standin_root() / "dev"})
    for (auto it = fs::directory_iterator(folder, ignored); it != fs::directory_iterator();
         it.increment(ignored))
      ++count;
  return count;
}

std::string UpdateWorld::installed_build() const {
  return read_file(installed() / "Contents/Resources/build.txt");
}

fs::path UpdateWorld::picked_build(std::size_t pad_bytes) const {
  fs::path picked = scratch_ / "Downloads/KELVO Desk.app";
  make_package(picked, kIdentifier, "0.1.8", pad_bytes);
  release_sign(picked, kTeam);
  return picked;
}

std::string message_of(const Result<std::string>& outcome) {
  return outcome.ok() ? "installed at " + *outcome : outcome.error();
}

bool UpdateWorld::download_left(const std::string& version) const {
  std::string download = "KELVO-Desk_" + version + "_aarch64.dmg";
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(temp(), ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    std::string name = it->path().filename().string();
    // Matches the exact download name, or any entry whose name starts with the update folder
    // prefix, anywhere below temp(). A missing temp() gives false.
    if (name == download || name.starts_with("KELVO-Desk-update.")) return true;
  }
  return false;
}

RecordedJob run_recorded(const update::UpdateContext& context) {
  auto state = std::make_shared<update::UpdateState>();
  // state lives in a shared_ptr because JobReporter::into takes one. The job is started before
  // run_feed_update so that the pushes land on a running job.
  update::start_job(*state, "starting", 4);
  RecordedJob recorded;
  update::JobReporter into_state = update::JobReporter::into(state);
  // Only push is wrapped, so each call is recorded before it is forwarded; ok and fail go straight
  // to the state. The lambda holds `recorded` by reference, so the reporter must not outlive this
  // call.
  update::JobReporter report{
      [&](std::string_view phase, std::uint8_t progress, std::string_view line) {
        recorded.pushes.emplace_back(std::string(phase), progress, std::string(line));
        into_state.push(phase, progress, line);
      },
      into_state.ok,
      into_state.fail,
  };
  update::run_feed_update(report, context);
  recorded.status = update::job_status(*state);
  return recorded;
}

bool wait_until_done(update::UpdateState& state, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  // Checks every 20 ms on the steady clock, so the wait can run past `limit` by one sleep. A zero
  // limit returns false without checking.
  while (std::chrono::steady_clock::now() < until) {
    if (update::job_status(state).done) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

}  // namespace qev::testing
