#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::host {

// The desk's entry page, below a desk host's base URL.
inline constexpr char kLoginPath[] = "/login";

// The desk URL of a host: its base URL followed directly by the login path.
std::string desk_url(std::string_view base);

// nullopt when `url` parses as an absolute URL; otherwise the parser's
// description of what is wrong.
std::optional<std::string> url_problem(std::string_view url);

// nullopt when `url` is an absolute http or https URL; otherwise why not.
std::optional<std::string> http_url_problem(std::string_view url);

}  // namespace qev::host
