#pragma once

#include <optional>
#include <string>

#include "core/build_settings.hpp"
#include "core/home.hpp"
#include "preflight/measure.hpp"
#include "preflight/report.hpp"

namespace qev::preflight {

inline constexpr char kChromeExecutable[] =
    "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome";

// What the checks depend on besides the tools found on PATH. The defaults are
// the running application's; tests hand in their own.
struct Settings {
  std::string identifier = build::kIdentifier;
  std::optional<std::string> home = home_folder();
  std::string chrome_executable = kChromeExecutable;
  std::string os_name = build::kOsName;
  std::string arch_name = build::kArchName;
  std::chrono::milliseconds tool_time_limit = kToolTimeLimit;  // for each of the three tools
};

// Measures this machine and builds the eight checks. Never fails: a
// measurement that cannot be made fails its check. Runs `sw_vers`, `sysctl`
// and `df` from PATH, one after the other, each within the tool time limit.
Report run(const Settings& settings = Settings{});

}  // namespace qev::preflight
