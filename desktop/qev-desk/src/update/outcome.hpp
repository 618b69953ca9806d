#pragma once

#include <string>
#include <variant>

namespace qev::update {

// A user-facing failure message, passed on unchanged.
struct Failure {
  std::string message;
};

template <class T>
using Outcome = std::variant<T, Failure>;

}  // namespace qev::update
