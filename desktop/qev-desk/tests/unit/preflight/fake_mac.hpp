#pragma once

#include <stdlib.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "preflight/preflight.hpp"

namespace qev::preflight::testing {

enum class Chrome { file, directory, missing };
enum class Home { writable, blocked_library, write_test_is_folder, unknown };

// What a fake Mac reports. Empty tool output means the tool prints nothing;
// nullopt means there is no such tool on PATH.
struct Inputs {
  std::optional<std::string> sw_vers = "15.1\n";
  std::optional<std::string> sysctl = "17179869184\n";
  std::optional<std::string> df =
      "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
      "/dev/disk3s5 482797652 300000000 104857600 75% /System/Volumes/Data\n";
  Chrome chrome = Chrome::file;
  Home home = Home::writable;
};

inline std::string df_available_kib(const std::string& kib) {
  return "Filesystem 1024-blocks Used Available Capacity Mounted on\n"
         "/dev/disk3s5 999999999 1 " +
         kib + " 1% /\n";
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary machine: a bin folder of fake tools, a home folder and an
// Applications folder, all removed again on destruction. While it lives,
// PATH holds only its bin folder.
class FakeMac {
 public:
  inline static const std::string kIdentifier = "test.qev.desk";

  explicit FakeMac(const Inputs& inputs) {
    char pattern[] = "/tmp/qev-preflight-XXXXXX";
    root_ = mkdtemp(pattern);
    std::filesystem::create_directories(bin());
    install_tool("sw_vers", inputs.sw_vers);
    install_tool("sysctl", inputs.sysctl);
    install_tool("df", inputs.df);
    place_home(inputs.home);
    place_chrome(inputs.chrome);
    const char* old = getenv("PATH");
    if (old) saved_path_ = old;
    setenv("PATH", bin().c_str(), 1);
  }

  ~FakeMac() {
    if (saved_path_) {
      setenv("PATH", saved_path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  FakeMac(const FakeMac&) = delete;
  FakeMac& operator=(const FakeMac&) = delete;

  Settings settings() const {
    Settings s;
    s.identifier = kIdentifier;
    s.home = home_;
    s.chrome_executable = chrome_executable().string();
    s.os_name = "macos";
    s.arch_name = "aarch64";
    return s;
  }

  std::filesystem::path bin() const { return root_ / "bin"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path support_folder() const {
    return home() / "Library/Application Support" / kIdentifier;
  }

  // The arguments a fake tool was last run with, one per line; nullopt when it never ran.
  std::optional<std::string> arguments_of(const std::string& tool) const {
    std::ifstream in(bin() / (tool + ".args"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void set_exit_code(const std::string& tool, int code) const {
    write_file(bin() / (tool + ".exit"), std::to_string(code));
  }

  void set_home(std::optional<std::string> home) { home_ = std::move(home); }

  // Makes a tool that never returns, as df does on a network home folder that
  // stopped answering. It writes its process id to <name>.pid first.
  void make_hang(const std::string& tool) const {
    std::filesystem::remove(bin() / tool);
    write_file(bin() / tool, "#!/bin/sh\necho $$ > \"$0.pid\"\nexec /bin/sleep 60\n");
    std::filesystem::permissions(bin() / tool, std::filesystem::perms::owner_all);
  }

  std::optional<pid_t> pid_of(const std::string& tool) const {
    pid_t pid = 0;
    std::ifstream(bin() / (tool + ".pid")) >> pid;
    if (pid <= 0) return std::nullopt;
    return pid;
  }

 private:
  void install_tool(const std::string& name, const std::optional<std::string>& output) {
    if (!output) return;
    std::filesystem::create_symlink(QEV_PREFLIGHT_FIXTURES "/fake_tool", bin() / name);
    write_file(bin() / (name + ".out"), *output);
  }

  void place_home(Home kind) {
    std::filesystem::create_directories(home());
    home_ = home().string();
    switch (kind) {
      case Home::writable:
        break;
      case Home::blocked_library:
        write_file(home() / "Library", "a file where a folder should be");
        break;
      case Home::write_test_is_folder:
        std::filesystem::create_directories(support_folder() / ".write-test");
        break;
      case Home::unknown:
        home_.reset();
        break;
    }
  }

  std::filesystem::path chrome_executable() const {
    return root_ / "Applications/Google Chrome.app/Contents/MacOS/Google Chrome";
  }

  void place_chrome(Chrome kind) {
    if (kind == Chrome::missing) return;
    if (kind == Chrome::directory) {
      std::filesystem::create_directories(chrome_executable());
      return;
    }
    std::filesystem::create_directories(chrome_executable().parent_path());
    write_file(chrome_executable(), "#!/bin/sh\n");
  }

  std::filesystem::path root_;
  std::optional<std::string> home_;
  std::optional<std::string> saved_path_;
};

}  // namespace qev::preflight::testing
