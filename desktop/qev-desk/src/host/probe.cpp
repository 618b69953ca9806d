#include "host/probe.hpp"

#include "core/process.hpp"
#include "core/text.hpp"
#include "host/desk_address.hpp"

namespace qev::host {

bool login_ok(const std::string& curl, std::string_view base) {
  std::string url = desk_url(text::trim_trailing_slashes(base));
  // After "--" the address is an argument whatever it holds, never an option.
  proc::Command command{curl, {"-fsS", "-o", "/dev/null", "--max-time", "6", "--", url}};
  command.stop_at_exit = true;
  auto result = proc::run_wait(command);
  return result && result->success();
}

}  // namespace qev::host
