/*
 * Tests the lookup of an executable along a PATH string with home-folder expansion. It also tests
 * the ordered list of remote host candidates and the port read from a candidate. The Folders
 * fixture creates files and folders under a fresh temporary directory, each with the mode a row
 * needs, and removes the directory after each test.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "host/executable_finder.hpp"
#include "host/launch.hpp"

namespace {

using namespace qev::host;
namespace fs = std::filesystem;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qev-finder-XXXXXX";
    // mkdtemp fills in the X's inside the buffer and returns it; root_ takes a copy before the
    // buffer leaves scope.
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string file(const std::string& relative, mode_t mode) {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of this statement, so chmod acts on
    // the written file.
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path.string();
  }
  std::string folder(const std::string& relative) {
    fs::create_directories(root_ / relative);
    return (root_ / relative).string();
  }

  fs::path root_;
};

TEST_F(Folders, FirstExecutableRegularFileOnPath) {
  std::string plain = file("plain/node", 0644);
  std::string dir = folder("dir/node");
  std::string first = file("first/node", 0755);
  std::string second = file("second/node", 0755);
  std::string home_bin = file("home/bin/node", 0700);
  std::string r = root_.string();
  std::string home = r + "/home";
  struct Row {
    std::optional<std::string> path;
    std::optional<std::string> home;
    std::optional<std::string> found;
  };
  // The rows show that empty and missing entries are skipped and that a file without execute bits,
  // or a folder named node, is passed over. A leading ~ expands only when a home is given, ~bin is
  // not expanded, and a trailing slash still matches.
  const Row rows[] = {
      {r + "/first:" + r + "/second", home, first},
      {r + "/second:" + r + "/first", home, second},
      {r + "/plain:" + r + "/dir:" + r + "/second", home, second},
      {r + "/plain", home, std::nullopt},
      {r + "/dir", home, std::nullopt},
      {"::" + r + "/missing:", home, std::nullopt},
      {"", home, std::nullopt},
      {std::nullopt, home, std::nullopt},
      {"~/bin", home, home_bin},
      {"~/bin", std::nullopt, std::nullopt},
      {"~", r + "/first", first},
      {"~bin", home, std::nullopt},
      {r + "/first/", home, first},
  };
  for (const Row& row : rows) {
    auto found = find_executable("node", row.path, row.home);
    // Found paths are normalized, so the trailing-slash row compares equal to the plain file path.
    EXPECT_EQ(found ? fs::path(*found).lexically_normal().string() : std::string("<none>"),
              row.found.value_or("<none>"))
        << row.path.value_or("<unset>");
  }
}

TEST(RemoteCandidates, NamedHostThenMiniThenWorker) {
  const std::string mini = "http://127.0.0.2:7480", worker = "https://127.0.0.3";
  LaunchSettings settings;
  settings.office_mini = mini;
  settings.cloud_worker = worker;
  // Without a named host the list holds office_mini then cloud_worker; setting desk_host puts it
  // in front of both.
  EXPECT_EQ(remote_candidates(settings), (std::vector<std::string>{mini, worker}));
  settings.desk_host = "http://127.0.0.9:7481";
  EXPECT_EQ(remote_candidates(settings),
            (std::vector<std::string>{"http://127.0.0.9:7481", mini, worker}));
}

TEST(CandidatePort, NumberAfterTheLastColon) {
  struct Row {
    const char* candidate;
    std::optional<std::uint16_t> port;
  };
  // Only digits after the last colon count, with parse_u16's plus and range rules. A path after
  // the port, an empty port or no port gives nothing, and a bare number is itself a port.
  for (Row row :
       {Row{"http://127.0.0.2:7480", 7480}, Row{"https://127.0.0.3", std::nullopt},
        Row{"http://h:+7481", 7481}, Row{"http://h:70000", std::nullopt},
        Row{"http://h:7481/desk", std::nullopt}, Row{"http://h:", std::nullopt}, Row{"7482", 7482}})
    EXPECT_EQ(candidate_port(row.candidate), row.port) << row.candidate;
}

}  // namespace
