#include "model/page_admission.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace qev::acl;

// What the condition says in a page at each URL: Node runs it with
// `location` set to the URL, whose parts read as a page's location does.
std::vector<std::string> verdicts_in_pages(const std::string& condition,
                                           const std::vector<std::string>& urls) {
  auto script = std::filesystem::temp_directory_path() /
                ("page_admission_" + std::to_string(::getpid()) + ".js");
  {
    std::ofstream out(script);
    out << "for (const url of " << nlohmann::json(urls).dump() << ") {\n"
        << "  globalThis.location = new URL(url);\n"
        << "  console.log(String(" << condition << "));\n}\n";
  }
  std::string output;
  if (FILE* node = popen(("node " + script.string()).c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, node)) output += buffer;
    pclose(node);
  }
  std::filesystem::remove(script);
  std::vector<std::string> verdicts;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) verdicts.push_back(line);
  return verdicts;
}

TEST(PageAdmission, TheConditionAdmitsExactlyWhatThePermissionListAdmits) {
  PermissionList list = parse(R"({"windows": ["main"], "origins": ["qev://localhost",
      "http://127.0.0.1:*", "https://worker.test", "http://desk.test:8080", "http://[::1]:7480"],
      "commands": [], "operations": []})");
  std::vector<std::string> urls = {"qev://localhost/index.html",
                                   "qev://localhost.evil/index.html",
                                   "http://127.0.0.1:7480/login",
                                   "http://127.0.0.1/",
                                   "https://127.0.0.1:7480/",
                                   "http://127.0.0.10:7480/",
                                   "https://worker.test/",
                                   "https://worker.test:443/x",
                                   "https://worker.test:8443/",
                                   "http://worker.test/",
                                   "http://desk.test:8080/",
                                   "http://desk.test/",
                                   "http://[::1]:7480/",
                                   "http://[::1]:7481/",
                                   "file:///tmp/x.html",
                                   "data:text/html,x",
                                   "about:blank"};
  std::vector<std::string> expected;
  for (const auto& url : urls)
    expected.push_back(admits_page(list, "main", url) ? "true" : "false");
  EXPECT_EQ(verdicts_in_pages(page_admission_condition(list, "main"), urls), expected);
  // The table holds both verdicts.
  EXPECT_NE(std::count(expected.begin(), expected.end(), "true"), 0);
  EXPECT_NE(std::count(expected.begin(), expected.end(), "false"), 0);
}

TEST(PageAdmission, AWindowOutsideTheListAdmitsNoPage) {
  PermissionList list = parse(R"({"windows": ["main"], "origins": ["http://127.0.0.1:*"],
      "commands": [], "operations": []})");
  EXPECT_EQ(page_admission_condition(list, "other"), "false");
  list.origins.clear();
  EXPECT_EQ(page_admission_condition(list, "main"), "false");
}

}  // namespace
