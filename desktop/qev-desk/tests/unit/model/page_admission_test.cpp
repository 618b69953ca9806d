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

// The lines Node prints running `program`, which is handed the origins as
// `origins` and `run(code, origin)`: `code` run in a fresh global object as a
// page at that security origin, the object also named `window`.
std::vector<std::string> node_lines(const std::string& program,
                                    const std::vector<std::string>& origins) {
  auto script = std::filesystem::temp_directory_path() /
                ("page_admission_" + std::to_string(::getpid()) + ".js");
  {
    std::ofstream out(script);
    out << "const vm = require(\"node:vm\");\n"
        << "const origins = " << nlohmann::json(origins).dump() << ";\n"
        << "function page(origin) { const g = vm.createContext({self: {origin}, URL});\n"
        << "  vm.runInContext(\"var window = this;\", g); return g; }\n"
        << program << "\n";
  }
  std::string output;
  if (FILE* node = popen(("node " + script.string()).c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, node)) output += buffer;
    pclose(node);
  }
  std::filesystem::remove(script);
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string js_string(const std::string& text) {
  return nlohmann::json(text).dump();
}

const PermissionList kList = parse(R"({"windows": ["main"], "origins": ["qev://localhost",
    "http://127.0.0.1:*", "https://worker.test", "http://desk.test:8080", "http://[::1]:7480"],
    "commands": ["app_info"], "operations": []})");

// Origins as the engine gives self.origin: "null" for an opaque one.
const std::vector<std::string> kOrigins = {"qev://localhost",
                                           "qev://localhost.evil",
                                           "http://127.0.0.1:7480",
                                           "http://127.0.0.1",
                                           "https://127.0.0.1:7480",
                                           "http://127.0.0.10:7480",
                                           "https://worker.test",
                                           "https://worker.test:8443",
                                           "http://worker.test",
                                           "http://desk.test:8080",
                                           "http://desk.test",
                                           "http://[::1]:7480",
                                           "http://[::1]:7481",
                                           "null",
                                           "file://",
                                           ""};

// What a call from a page at each origin gets: the rule the condition follows.
std::vector<std::string> call_verdicts() {
  std::vector<std::string> verdicts;
  for (const auto& origin : kOrigins)
    verdicts.push_back(decide(kList, "main", origin, "app_info") ? "true" : "false");
  return verdicts;
}

TEST(PageAdmission, TheConditionAdmitsExactlyTheOriginsWhoseCallsAreAdmitted) {
  std::vector<std::string> expected = call_verdicts();
  EXPECT_EQ(node_lines("for (const o of origins) console.log(String(vm.runInContext(" +
                           js_string(page_admission_condition(kList, "main")) + ", page(o))));",
                       kOrigins),
            expected);
  // The table holds both verdicts.
  EXPECT_NE(std::count(expected.begin(), expected.end(), "true"), 0);
  EXPECT_NE(std::count(expected.begin(), expected.end(), "false"), 0);
}

// A page's scripts run after the admission script: whatever they do to the
// verdict or to self.origin, it stays what the origin was when the page began.
TEST(PageAdmission, TheVerdictFixedAtDocumentStartWithstandsThePagesScripts) {
  const std::string forge = R"(
    try { window.__qevAdmitted = true; } catch (e) {}
    try { Object.defineProperty(window, "__qevAdmitted", {value: true}); } catch (e) {}
    try { delete window.__qevAdmitted; } catch (e) {}
    self.origin = "http://127.0.0.1:7480";)";
  std::string program = "for (const o of origins) { const g = page(o); vm.runInContext(" +
                        js_string(page_admission_script(kList, "main")) + ", g); vm.runInContext(" +
                        js_string(forge) + ", g); console.log(String(vm.runInContext(" +
                        js_string(std::string(kAdmittedPage)) + ", g))); }";
  EXPECT_EQ(node_lines(program, kOrigins), call_verdicts());
}

TEST(PageAdmission, AWindowOutsideTheListAdmitsNoPage) {
  PermissionList list = parse(R"({"windows": ["main"], "origins": ["http://127.0.0.1:*"],
      "commands": ["app_info"], "operations": []})");
  EXPECT_EQ(page_admission_condition(list, "other"), "false");
  list.origins.clear();
  EXPECT_EQ(page_admission_condition(list, "main"), "false");
}

}  // namespace
