#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qev::model {

// Larger calls are refused unread; no command takes more than a few bytes.
inline constexpr std::size_t kMaxCallBytes = std::size_t{1} << 20;

// What the relay in a page's frame posts, lines of plain text read by position:
// a call,
//   "call\n<document>\n<top>\n<origin>\n<gesture>\n<name length> <name><arguments' JSON>",
// or, once at document start before any call, the document's announcement,
//   "start\n<document>\n<top>\n<origin>",
// and as it goes, "end\n<document>\n<top>\n<origin>". Only the last line is
// the page's, passed on as the page wrote it: the name's length counts UTF-16
// code units, as scripts count, so the name may hold anything, line breaks
// included, and the arguments run to the end. The gesture ("1" or "0") is read
// in the relay's world from the engine's own record of the user's activation,
// which page scripts cannot set. The origin is what the relay saw; a backend
// whose engine names the calling frame's origin itself uses the engine's
// instead. The document is the relay's own random name for its document,
// which page scripts cannot read or choose; top ("1" or "0"): whether the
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

// nullopt for anything else: too large, another kind, a line missing or left
// over, a flag other than "1" or "0", a name length that is not digits or
// runs past the text or into a character, a name that is not valid UTF-8, an
// empty name or document.
std::optional<PageCall> read_page_call(std::string_view message);

}  // namespace qev::model
