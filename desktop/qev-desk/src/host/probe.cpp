#include "host/probe.hpp"

#include <variant>

#include "core/process.hpp"
#include "core/text.hpp"

namespace qev::host {

bool login_ok(const std::string& curl, std::string_view base) {
  std::string url = std::string(text::trim_trailing_slashes(base)) + "/login";
  auto result = proc::run_wait({curl, {"-fsS", "-o", "/dev/null", "--max-time", "6", url}});
  auto* status = std::get_if<proc::ExitStatus>(&result);
  return status && status->success();
}

}  // namespace qev::host
