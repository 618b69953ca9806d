#include "update/mount.hpp"

#include "core/process.hpp"
#include "update/text_argument.hpp"

namespace qev::update {

// A failed detach is not reported: the update has already ended one way or the other.
Mount::~Mount() {
  if (!device_.empty()) proc::run_wait({hdiutil_, {"detach", "-quiet", text_argument(device_)}});
}

}  // namespace qev::update
