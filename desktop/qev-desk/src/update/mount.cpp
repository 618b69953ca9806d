#include "update/mount.hpp"

#include <unistd.h>

#include "core/exit_cleanup.hpp"
#include "update/text_argument.hpp"
#include "update/tool_command.hpp"

namespace qev::update {

Mount::Mount(std::string hdiutil, AttachedImage image, std::string record_path)
    : hdiutil_(std::move(hdiutil)), device_(image.device), record_path_(std::move(record_path)) {
  if (device_.empty()) return;
  at_exit_ = proc::run_at_exit({hdiutil_, {"detach", "-quiet", text_argument(device_)}});
  if (!record_path_.empty() && !write_attached_record(record_path_, image)) record_path_.clear();
}

// A failed detach is not reported: the update has already ended one way or
// the other. The image then stays listed for the end of the application and
// recorded for the next start.
Mount::~Mount() {
  if (device_.empty()) return;
  auto detach =
      proc::run_wait(tool_command(hdiutil_, {"detach", "-quiet", text_argument(device_)}));
  if (!detach || !detach->success()) return;
  proc::forget_at_exit(*at_exit_);
  if (!record_path_.empty()) ::unlink(record_path_.c_str());
}

}  // namespace qev::update
