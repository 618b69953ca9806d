#pragma once

#include <string>

namespace qev::update {

// An attached disk image: detached when the guard goes away, whatever the
// path out. An empty device name detaches nothing.
class Mount {
 public:
  Mount(std::string hdiutil, std::string device)
      : hdiutil_(std::move(hdiutil)), device_(std::move(device)) {}
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  ~Mount();

 private:
  std::string hdiutil_;
  std::string device_;
};

}  // namespace qev::update
