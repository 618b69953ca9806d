/*
 * Runs the whole preflight on a FakeMac, whose bin folder of scripted tools is the only PATH
 * entry, and compares the full JSON report with text assembled by hand. Each expected report
 * starts from kGoodMac and swaps in the changed outcomes by id, taking titles and fatal flags from
 * fixed_part. The table cases each vary one tool output or folder layout, and the hanging-tool
 * cases check the time limit and the killing of the tool. The remaining tests check the exact tool
 * arguments, exit codes, the home fallback, a non-UTF-8 path, build names and two runs at once.
 */
#include <signal.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "fake_mac.hpp"
#include "preflight/preflight.hpp"

namespace {

using namespace qev::preflight;
using namespace qev::preflight::testing;

// The part of a check that varies by machine; title and fatal are fixed per id.
struct Outcome {
  std::string id;
  bool ok;
  std::string detail;
};

// The outcomes on a Mac with macOS 15.1, 16 GiB, 100 GiB free and Chrome.
const std::vector<Outcome> kGoodMac = {
    {"os", true, "macOS 15.1"},
    {"arch", true, "arm64. This DMG matches."},
    {"version", true, "Running 15.1."},
    {"glass", false,
     "macOS is older than 26. The window will use vibrancy fallback, not Liquid Glass."},
    {"home", true, "The desk can keep its files on this Mac."},
    {"disk", true, "100.0 GB free."},
    {"ram", true, "16.0 GB RAM. A MacBook Air is enough."},
    {"chrome", true, "Chrome is at /Applications. Export can render 1920×1080."},
};

struct Fixed {
  const char* title;
  bool fatal;
};

// ok false on a non-fatal check leaves the report's ok alone, as FourGibibytesOfMemoryOnlyInforms
// shows with ok true. Any id not listed falls to the chrome entry.
Fixed fixed_part(const std::string& id) {
  if (id == "os") return {"macOS", true};
  if (id == "arch") return {"Apple Silicon", true};
  if (id == "version") return {"macOS 14 or newer", true};
  if (id == "glass") return {"Liquid Glass (macOS 26)", false};
  if (id == "home") return {"Application Support is writable", true};
  if (id == "disk") return {"500 MB free disk", true};
  if (id == "ram") return {"8 GB memory (recommended)", false};
  return {"Google Chrome (PNG export)", false};
}

std::string b(bool value) {
  return value ? "true" : "false";
}

// Written by hand, not by the JSON library, so the serialiser is checked too.
std::string expected_json(bool ok, const std::string& os, std::vector<Outcome> changes) {
  std::string checks;
  // The report's checks must come in kGoodMac's order. A change replaces the outcome with the same
  // id, and the last such change wins.
  for (const Outcome& base : kGoodMac) {
    Outcome outcome = base;
    for (const Outcome& change : changes)
      if (change.id == base.id) outcome = change;
    Fixed fixed = fixed_part(outcome.id);
    if (!checks.empty()) checks += ",";
    // Nothing here is escaped, so expected titles and details must hold no quote, backslash or
    // control character. The × goes in as raw UTF-8, which is how the serialiser keeps it.
    checks += "{\"id\":\"" + outcome.id + "\",\"ok\":" + b(outcome.ok) +
              ",\"fatal\":" + b(fixed.fatal) + ",\"title\":\"" + fixed.title + "\",\"detail\":\"" +
              outcome.detail + "\"}";
  }
  return "{\"ok\":" + b(ok) + ",\"machine\":\"macos / aarch64\",\"os\":\"" + os +
         "\",\"arch\":\"aarch64\",\"checks\":[" + checks + "]}";
}

// name becomes the test's suffix, so it must stay a plain identifier.
struct Case {
  const char* name;
  Inputs inputs;
  bool ok;
  std::string os;
  std::vector<Outcome> changes;
};

// Every unusable sw_vers ends in this text, whether the tool is missing, silent, blank, not UTF-8
// or hung.
const std::string kUnknownVersion = "Need macOS 14 Sonoma or newer. This machine reports unknown.";
// Memory below the recommended size, or memory that cannot be read, only informs: those cases keep
// the report's ok true, unlike disk or version failures.
const std::string kMemoryLow =
    " RAM. The desk will try to run; PNG export may be tight. A Pro is not required.";
const std::string kDiskLow = " free. The app is ~200 MB plus desk files.";

// Disk sizes are given in KiB. 512000 KiB is 524288000 bytes, exactly 500 MiB, and passes, while
// 511999 fails yet still rounds to 500 MB in the text. Ties round to even: 2560 KiB is 2.5 MiB and
// reads 2 MB, 1310720 KiB is 1.25 GiB and reads 1.2 GB, and 8858370048 bytes of memory is 8.25 GiB
// and reads 8.2 GB. The largest KiB count cannot become bytes, so it is held at
// 18446744073709551615 bytes, shown as 17179869184.0 GB.
const Case kCases[] = {
    {"GoodMacPassesAllButGlass", {}, true, "15.1", {}},
    {"Tahoe26PassesVersionAndGlass",
     {.sw_vers = "26.0\n"},
     true,
     "26.0",
     {{"os", true, "macOS 26.0"},
      {"version", true, "Running 26.0."},
      {"glass", true, "Native Liquid Glass is available."}}},
    {"Ventura13FailsVersion",
     {.sw_vers = "13.6.1\n"},
     false,
     "13.6.1",
     {{"os", true, "macOS 13.6.1"},
      {"version", false, "Need macOS 14 Sonoma or newer. This machine reports 13.6.1."}}},
    {"MissingSwVersReadsUnknown",
     {.sw_vers = std::nullopt},
     false,
     "unknown",
     {{"os", true, "macOS unknown"}, {"version", false, kUnknownVersion}}},
    {"SilentSwVersReadsUnknown",
     {.sw_vers = ""},
     false,
     "unknown",
     {{"os", true, "macOS unknown"}, {"version", false, kUnknownVersion}}},
    {"BlankSwVersReadsUnknown",
     {.sw_vers = " \n\t\n"},
     false,
     "unknown",
     {{"os", true, "macOS unknown"}, {"version", false, kUnknownVersion}}},
    {"NonUtf8SwVersReadsUnknown",
     {.sw_vers = "\xff"
                 "15.1\n"},
     false,
     "unknown",
     {{"os", true, "macOS unknown"}, {"version", false, kUnknownVersion}}},
    {"VersionWithoutPoint",
     {.sw_vers = "14"},
     true,
     "14",
     {{"os", true, "macOS 14"}, {"version", true, "Running 14."}}},
    {"GarbageVersionIsShownButFails",
     {.sw_vers = "fourteen.2\n"},
     false,
     "fourteen.2",
     {{"os", true, "macOS fourteen.2"},
      {"version", false, "Need macOS 14 Sonoma or newer. This machine reports fourteen.2."}}},
    {"ExactlyFiveHundredMegabytesFree",
     {.df = df_available_kib("512000")},
     true,
     "15.1",
     {{"disk", true, "500 MB free."}}},
    {"OneKibibyteBelowFiveHundredMegabytes",
     {.df = df_available_kib("511999")},
     false,
     "15.1",
     {{"disk", false, "Only 500 MB" + kDiskLow}}},
    {"OneGibibyteFree",
     {.df = df_available_kib("1048576")},
     true,
     "15.1",
     {{"disk", true, "1.0 GB free."}}},
    {"NineHundredMebibytesFree",
     {.df = df_available_kib("921600")},
     true,
     "15.1",
     {{"disk", true, "900 MB free."}}},
    {"MegabyteTieRoundsToEven",
     {.df = df_available_kib("2560")},
     false,
     "15.1",
     {{"disk", false, "Only 2 MB" + kDiskLow}}},
    {"GigabyteTieRoundsToEven",
     {.df = df_available_kib("1310720")},
     true,
     "15.1",
     {{"disk", true, "1.2 GB free."}}},
    {"HugeFreeSpaceIsHeldAtTheLargestValue",
     {.df = df_available_kib("18446744073709551615")},
     true,
     "15.1",
     {{"disk", true, "17179869184.0 GB free."}}},
    {"DfHeaderOnly",
     {.df = "Filesystem 1024-blocks Used Available Capacity Mounted on\n"},
     false,
     "15.1",
     {{"disk", false, "Could not read free disk."}}},
    {"DfWithThreeFields",
     {.df = "Filesystem 1024-blocks Used\n/dev/disk3s5 1 2\n"},
     false,
     "15.1",
     {{"disk", false, "Could not read free disk."}}},
    {"DfWithCrLfLinesAndTabs",
     {.df = "Filesystem\r\n/dev/disk3s5\t1\t2\t921600\t0%\t/\r\n"},
     true,
     "15.1",
     {{"disk", true, "900 MB free."}}},
    {"DfNotUtf8",
     {.df = df_available_kib("921600") + "\xc3"},
     false,
     "15.1",
     {{"disk", false, "Could not read free disk."}}},
    {"DfMissing",
     {.df = std::nullopt},
     false,
     "15.1",
     {{"disk", false, "Could not read free disk."}}},
    {"EightGibibytesOfMemory",
     {.sysctl = "8589934592\n"},
     true,
     "15.1",
     {{"ram", true, "8.0 GB RAM. A MacBook Air is enough."}}},
    {"FourGibibytesOfMemoryOnlyInforms",
     {.sysctl = "4294967296\n"},
     true,
     "15.1",
     {{"ram", false, "4.0 GB" + kMemoryLow}}},
    {"MemoryTieRoundsToEven",
     {.sysctl = "8858370048"},
     true,
     "15.1",
     {{"ram", true, "8.2 GB RAM. A MacBook Air is enough."}}},
    {"MemoryWithPlusSign", {.sysctl = "+17179869184\n"}, true, "15.1", {}},
    {"MemoryOverflow",
     {.sysctl = "18446744073709551616\n"},
     true,
     "15.1",
     {{"ram", false, "Could not read RAM."}}},
    {"MemoryWithUnit",
     {.sysctl = "16 GiB\n"},
     true,
     "15.1",
     {{"ram", false, "Could not read RAM."}}},
    {"SysctlMissing",
     {.sysctl = std::nullopt},
     true,
     "15.1",
     {{"ram", false, "Could not read RAM."}}},
    {"SysctlSilent", {.sysctl = ""}, true, "15.1", {{"ram", false, "Could not read RAM."}}},
    {"UnwritableSupportFolder",
     {.home = Home::blocked_library},
     false,
     "15.1",
     {{"home", false, "Cannot write ~/Library/Application Support/test.qev.desk."}}},
    {"WriteTestFileCannotBeOpened",
     {.home = Home::write_test_is_folder},
     false,
     "15.1",
     {{"home", false, "Cannot write ~/Library/Application Support/test.qev.desk."}}},
    {"FolderAtTheChromePath",
     {.chrome = Chrome::directory},
     true,
     "15.1",
     {{"chrome", false,
       "Chrome is not in /Applications. The desk will run. Export PNG will fail until Chrome is "
       "installed."}}},
    {"ChromeMissing",
     {.chrome = Chrome::missing},
     true,
     "15.1",
     {{"chrome", false,
       "Chrome is not in /Applications. The desk will run. Export PNG will fail until Chrome is "
       "installed."}}},
};

class PreflightReport : public ::testing::TestWithParam<Case> {};

TEST_P(PreflightReport, MatchesTheWholeJson) {
  const Case& c = GetParam();
  // The FakeMac sets PATH for this test only, and on leaving scope it restores PATH and deletes
  // its folders.
  FakeMac mac(c.inputs);
  EXPECT_EQ(to_json(run(mac.settings())), expected_json(c.ok, c.os, c.changes));
}

INSTANTIATE_TEST_SUITE_P(Measurements, PreflightReport, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct HangingTool {
  const char* tool;
  bool ok;
  std::string os;
  std::vector<Outcome> changes;
};

// Lets gtest print a parameter as its tool name instead of as raw bytes.
void PrintTo(const HangingTool& c, std::ostream* os) {
  *os << c.tool;
}

class PreflightHangingTool : public ::testing::TestWithParam<HangingTool> {};

// The tool is killed at the limit and its measurement reads as unusable; the
// other measurements are made as usual, and nothing is left running.
TEST_P(PreflightHangingTool, IsKilledAtTheLimitAndCountsAsUnusable) {
  const HangingTool& c = GetParam();
  FakeMac mac(Inputs{});
  mac.make_hang(c.tool);
  Settings settings = mac.settings();
  // A one-second limit keeps the test short. The five-second bound below leaves room for the kill
  // and for the other tools.
  settings.tool_time_limit = std::chrono::seconds(1);

  auto start = std::chrono::steady_clock::now();
  std::string json = to_json(run(settings));
  auto took = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(json, expected_json(c.ok, c.os, c.changes));
  EXPECT_LT(took, std::chrono::seconds(5));
  // The hang script writes its pid and then execs sleep, which keeps that pid, so the recorded id
  // is the sleeping process.
  std::optional<pid_t> pid = mac.pid_of(c.tool);
  ASSERT_TRUE(pid);
  // Signal 0 only probes, and ESRCH means no process with that id is left.
  EXPECT_TRUE(::kill(*pid, 0) != 0 && errno == ESRCH) << "the hung " << c.tool << " still runs";
}

// A hung tool ends like a missing one. sw_vers leaves the version unknown and fails the report,
// sysctl only loses the non-fatal memory check, and df fails the fatal disk check.
INSTANTIATE_TEST_SUITE_P(
    Preflight, PreflightHangingTool,
    ::testing::Values(
        HangingTool{"sw_vers",
                    false,
                    "unknown",
                    {{"os", true, "macOS unknown"}, {"version", false, kUnknownVersion}}},
        HangingTool{"sysctl", true, "15.1", {{"ram", false, "Could not read RAM."}}},
        HangingTool{"df", false, "15.1", {{"disk", false, "Could not read free disk."}}}),
    [](const auto& info) { return std::string(info.param.tool); });

// The fake tools record their arguments one per line. df gets -k for KiB and -- before the support
// path, so a path starting with a dash is not read as an option. The run leaves the support folder
// in place and removes its .write-test file.
TEST(Preflight, RunsTheToolsWithExactArgumentsAndCleansUpTheWriteTest) {
  FakeMac mac({});
  run(mac.settings());
  EXPECT_EQ(mac.arguments_of("sw_vers"), "-productVersion\n");
  EXPECT_EQ(mac.arguments_of("sysctl"), "-n\nhw.memsize\n");
  EXPECT_EQ(mac.arguments_of("df"), "-k\n--\n" + mac.support_folder().string() + "\n");
  EXPECT_TRUE(std::filesystem::is_directory(mac.support_folder()));
  EXPECT_FALSE(std::filesystem::exists(mac.support_folder() / ".write-test"));
}

// Every tool exits with 3 yet prints good output, and the report still equals the good Mac's, so
// exit codes do not decide the outcome.
TEST(Preflight, ToolsThatFailButPrintAUsableValueAreTakenAtTheirWord) {
  FakeMac mac({});
  for (const char* tool : {"sw_vers", "sysctl", "df"}) mac.set_exit_code(tool, 3);
  EXPECT_EQ(to_json(run(mac.settings())), expected_json(true, "15.1", {}));
}

// Without a home, df is pointed at /tmp/qev-desk. checks[4] is the home check by kGoodMac order,
// and it still passes.
TEST(Preflight, UnknownHomeFallsBackToTmpButKeepsTheLibraryText) {
  FakeMac mac({.home = Home::unknown});
  Report report = run(mac.settings());
  EXPECT_EQ(mac.arguments_of("df"), "-k\n--\n/tmp/qev-desk\n");
  EXPECT_TRUE(report.checks[4].ok);
}

// A 0xff byte in home makes the support path not UTF-8, so df never runs and leaves no .args file.
// The disk check then reads as unreadable, yet the home write test still passes.
TEST(Preflight, SupportPathThatIsNotUtf8IsNotHandedToDf) {
  FakeMac mac({});
  std::string home = mac.home().string() + "/\xff";
  mac.set_home(home);
  Report report = run(mac.settings());
  EXPECT_FALSE(mac.arguments_of("df").has_value());
  EXPECT_EQ(report.checks[5].detail, "Could not read free disk.");
  EXPECT_TRUE(report.checks[4].ok);
}

// The platform checks read os_name and arch_name from Settings, not from the machine, and arm64
// passes the arch check as aarch64 does.
TEST(Preflight, OtherBuildNamesFailTheFatalPlatformChecks) {
  FakeMac mac({});
  Settings settings = mac.settings();
  settings.os_name = "linux";
  settings.arch_name = "x86_64";
  Report report = run(settings);
  EXPECT_FALSE(report.ok);
  EXPECT_EQ(report.machine, "linux / x86_64");
  EXPECT_EQ(report.arch, "x86_64");
  EXPECT_EQ(report.checks[0].detail, "This build is a Mac app. linux is not a supported install.");
  EXPECT_EQ(report.checks[1].detail,
            "This DMG is arm64-only. x86_64 will not run it. Use an M-series Mac (Air or Pro), not "
            "Intel.");
  settings.arch_name = "arm64";
  EXPECT_TRUE(run(settings).checks[1].ok);
}

// Both runs share one FakeMac and one support folder, including its write test, and each must
// still produce the good report.
TEST(Preflight, TwoRunsAtOnceBothPass) {
  FakeMac mac({});
  std::array<Report, 2> reports;
  // std::thread rather than jthread, which the libc++ of the Mac check lacks.
  std::thread first([&] { reports[0] = run(mac.settings()); });
  std::thread second([&] { reports[1] = run(mac.settings()); });
  first.join();
  second.join();
  for (const Report& report : reports) EXPECT_EQ(to_json(report), expected_json(true, "15.1", {}));
}

}  // namespace
