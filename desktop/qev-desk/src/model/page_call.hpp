#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qev::app {

// Larger calls are refused unread; no command takes more than a few bytes.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

// One call as the relay in the page's frame posts it:
// {"origin": …, "name": …, "args": "<JSON text>"}. The origin is what the
// relay saw; a backend whose engine names the calling frame's origin itself
// uses the engine's instead.
struct PageCall {
  std::string origin, name, args;
};

// What a responder hands back to the relay: "1" + the result's JSON, or "0" +
// the rejection message as a JSON string (invalid UTF-8 replaced).
std::string result_answer(std::string_view result_json);
std::string rejection_answer(std::string_view message);

// nullopt for anything else: too large, not JSON, a field missing or not a
// string, an empty name.
std::optional<PageCall> read_page_call(std::string_view message);

}  // namespace qev::app
