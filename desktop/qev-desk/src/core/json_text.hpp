#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>

namespace qev {

enum class NonAscii { kept, escaped };

// Compact JSON text of a value (or of anything nlohmann::json takes: a bool, a
// string, a vector). Strings that are not valid UTF-8 never throw: each broken
// sequence becomes U+FFFD. `escaped` writes every non-ASCII character as
// \uXXXX, for text that travels inside a script.
inline std::string json_text(const nlohmann::json& value, NonAscii non_ascii = NonAscii::kept) {
  return value.dump(-1, ' ', non_ascii == NonAscii::escaped,
                    nlohmann::json::error_handler_t::replace);
}

// Objects that keep their keys in the order they were set.
template <class Json, std::enable_if_t<std::is_same_v<Json, nlohmann::ordered_json>, int> = 0>
std::string json_text(const Json& value, NonAscii non_ascii = NonAscii::kept) {
  return value.dump(-1, ' ', non_ascii == NonAscii::escaped, Json::error_handler_t::replace);
}

// `text` as a JSON string literal, quotes included.
inline std::string json_string(std::string_view text) {
  return json_text(nlohmann::json(std::string(text)));
}

}  // namespace qev
