#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::app {

// nullopt when `url` parses as an absolute URL; otherwise the parser's
// description of what is wrong.
std::optional<std::string> url_problem(std::string_view url);

}  // namespace qev::app
