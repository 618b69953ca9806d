#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qev::model {

// Larger calls are refused unread; no command takes more than a few bytes.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

// What the relay in a page's frame posts: a call,
// {"origin": …, "document": …, "top": …, "name": …, "args": "<JSON text>"},
// or, once at document start before any call, the document's announcement,
// {"origin": …, "document": …, "top": …, "start": true}, and as it goes,
// {"origin": …, "document": …, "top": …, "end": true}. A call may say
// "gesture": true, read in the relay's world from the engine's own record of
// the user's activation, which page scripts cannot set. The origin is what the
// relay saw; a backend whose engine names the calling frame's origin itself
// uses the engine's instead. The document is the relay's own random name for
// its document, which page scripts cannot read or choose; top: whether the
// frame is the window's top one.
struct PageCall {
  std::string origin, name, args;
  std::string document;
  bool top = true;
  bool document_start = false;
  bool document_end = false;
  bool gesture = false;  // made while the page handled a user's click or key
};

// What a responder hands back to the relay: "1" + the result's JSON, or "0" +
// the rejection message as a JSON string (invalid UTF-8 replaced).
std::string result_answer(std::string_view result_json);
std::string rejection_answer(std::string_view message);

// nullopt for anything else: too large, not JSON, a field missing or of
// another type, an empty name or document.
std::optional<PageCall> read_page_call(std::string_view message);

}  // namespace qev::model
