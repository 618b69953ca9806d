#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "update/attached_image.hpp"

namespace qev::update {

// An attached disk image: detached when the guard goes away, whatever the
// path out; when the application ends first, at its end; when it dies, at
// the next start, from the record kept at `record_path` (empty: none). An
// empty device name detaches nothing.
class Mount {
 public:
  Mount(std::string hdiutil, AttachedImage image, std::string record_path);
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount();

 private:
  std::string hdiutil_;
  std::string device_;
  std::string record_path_;
  std::optional<std::uint64_t> at_exit_;
};

}  // namespace qev::update
