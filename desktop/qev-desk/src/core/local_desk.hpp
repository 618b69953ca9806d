#pragma once

namespace qev {

// The desk host on this Mac at the first local port: the base URL while no
// other is known, and the first place the update feed is asked for.
inline constexpr char kLocalDeskBase[] = "http://127.0.0.1:7480";

}  // namespace qev
