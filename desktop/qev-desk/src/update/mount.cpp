#include "update/mount.hpp"

#include "core/process.hpp"

namespace qev::update {

// A failed detach is not reported: the update has already ended one way or the other.
Mount::~Mount() {
  if (!device_.empty()) proc::run_wait({hdiutil_, {"detach", "-quiet", device_}});
}

}  // namespace qev::update
