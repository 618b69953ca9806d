#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace qev::preflight {

struct Check {
  std::string id;
  bool ok = false;
  bool fatal = false;
  std::string title;
  std::string detail;
};

struct Report {
  bool ok = false;
  std::string machine;
  std::string os;
  std::string arch;
  std::vector<Check> checks;
};

// The report as a JSON object, keys in declaration order.
nlohmann::ordered_json to_json_value(const Report& report);

// Compact JSON text; non-ASCII characters are written as they are.
std::string to_json(const Report& report);

}  // namespace qev::preflight
