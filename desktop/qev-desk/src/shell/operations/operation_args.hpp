#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/operation_error.hpp"

namespace qev::shell {

// The arguments of one shell operation, a JSON object. Every reader throws
// OperationError naming the argument when it is missing or of the wrong type,
// so an operation reads what it needs and the page learns what it got wrong.
class OperationArgs {
 public:
  // Not a JSON object: OperationError. Empty text reads as no arguments.
  explicit OperationArgs(std::string_view json);

  bool has(std::string_view key) const;
  const nlohmann::json& value(std::string_view key) const;
  std::string text(std::string_view key) const;
  std::optional<std::string> optional_text(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> optional_number(std::string_view key) const;
  // A whole number within [minimum, maximum].
  std::int64_t integer(std::string_view key, std::int64_t minimum, std::int64_t maximum) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::string> texts(std::string_view key) const;
  // A resource a page holds ("rid"): a positive whole number.
  std::uint32_t resource(std::string_view key = "rid") const;

 private:
  const nlohmann::json* find(std::string_view key) const;

  nlohmann::json doc_;
};

}  // namespace qev::shell
