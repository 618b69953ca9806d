/*
 * Implements the typed readers over one parsed JSON object of arguments. Every reader goes through
 * find and value, so an absent key and an explicit null both count as missing. Type errors all go
 * through wrong_type, which names the argument and what it should have been. The optional readers
 * return nullopt for missing or null values but still throw on a wrong type. integer and resource
 * build on number, so they inherit its check for finite values.
 */
#include "shell/operations/operation_args.hpp"

#include <cmath>
#include <limits>

namespace qev::shell {
namespace {

std::string quoted(std::string_view key) {
  return "`" + std::string(key) + "`";
}

[[noreturn]] void wrong_type(std::string_view key, std::string_view expected) {
  throw OperationError("Invalid argument " + quoted(key) + ": expected " + std::string(expected));
}

bool present(const nlohmann::json* value) {
  return value && !value->is_null();
}

}  // namespace

OperationArgs::OperationArgs(std::string_view json) {
  // Parsing with exceptions off yields a discarded value for malformed text, and that value is not
  // an object, so bad JSON and a valid non-object such as [1] raise the same error.
  doc_ = json.empty() ? nlohmann::json::object() : nlohmann::json::parse(json, nullptr, false);
  if (!doc_.is_object()) throw OperationError("Invalid arguments: expected a JSON object");
}

const nlohmann::json* OperationArgs::find(std::string_view key) const {
  auto it = doc_.find(key);
  return it == doc_.end() ? nullptr : &*it;
}

bool OperationArgs::has(std::string_view key) const {
  return present(find(key));
}

const nlohmann::json& OperationArgs::value(std::string_view key) const {
  const nlohmann::json* found = find(key);
  if (!present(found)) throw OperationError("Missing argument " + quoted(key));
  return *found;
}

std::string OperationArgs::text(std::string_view key) const {
  const nlohmann::json& found = value(key);
  if (!found.is_string()) wrong_type(key, "a string");
  return found.get<std::string>();
}

std::optional<std::string> OperationArgs::optional_text(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return text(key);
}

double OperationArgs::number(std::string_view key) const {
  const nlohmann::json& found = value(key);
  if (!found.is_number()) wrong_type(key, "a number");
  double result = found.get<double>();
  if (!std::isfinite(result)) wrong_type(key, "a finite number");
  return result;
}

std::optional<double> OperationArgs::optional_number(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return number(key);
}

std::int64_t OperationArgs::integer(std::string_view key, std::int64_t minimum,
                                    std::int64_t maximum) const {
  // Range checks are done in double: 3.5 fails the floor test, and with resource's range of 1 to
  // 4294967295, both 0 and -1 are refused.
  double read = number(key);
  if (read != std::floor(read) || read < static_cast<double>(minimum) ||
      read > static_cast<double>(maximum))
    wrong_type(key,
               "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum));
  return static_cast<std::int64_t>(read);
}

bool OperationArgs::boolean(std::string_view key) const {
  const nlohmann::json& found = value(key);
  if (!found.is_boolean()) wrong_type(key, "true or false");
  return found.get<bool>();
}

std::optional<bool> OperationArgs::optional_boolean(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return boolean(key);
}

std::vector<std::string> OperationArgs::texts(std::string_view key) const {
  const nlohmann::json& found = value(key);
  if (!found.is_array()) wrong_type(key, "an array of strings");
  std::vector<std::string> result;
  for (const auto& item : found) {
    if (!item.is_string()) wrong_type(key, "an array of strings");
    result.push_back(item.get<std::string>());
  }
  return result;
}

std::uint32_t OperationArgs::resource(std::string_view key) const {
  // Ids are limited to 1 through UINT32_MAX, so the cast to uint32_t never wraps.
  return static_cast<std::uint32_t>(integer(key, 1, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace qev::shell
