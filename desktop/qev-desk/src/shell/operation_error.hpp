#pragma once

#include <stdexcept>
#include <string>

namespace qev::shell {

// A call the operation refuses: its message goes to the page as the rejection.
class OperationError : public std::runtime_error {
 public:
  explicit OperationError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qev::shell
