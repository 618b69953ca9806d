#pragma once

#include <array>
#include <string>

#include "core/result.hpp"
#include "core/tools.hpp"
#include "update/feed_reader.hpp"

namespace qev::update {

// The feed's three places, tried in this order.
struct FeedSources {
  std::array<std::string, 3> urls;

  // The desk host on this machine (always port 7480 on loopback), then the
  // invite page and the object-storage bucket of the build's settings.
  static FeedSources standard();
};

// A feed body larger than this is not an update feed.
inline constexpr std::size_t kFeedBodyLimit = 16 * 1024 * 1024;

// Reads the first source that answers a feed whose version and dmg are not
// blank; otherwise fails with the message of the last source tried.
Result<FeedFile> load_feed(const FeedSources& sources, const Tools& tools);

}  // namespace qev::update
