/*
 * Fetches the update feed with curl from a fixed list of sources and keeps the first body that
 * parses and has a non-blank version and dmg. read_source runs curl with an eight-second limit and
 * a body cap of kFeedBodyLimit bytes, and turns each way a source can fail into one user-facing
 * message. load_feed tries the sources in their listed order and returns either the first success
 * or the message of the last source tried.
 */
#include "update/feed.hpp"

#include "core/build_settings.hpp"
#include "core/local_desk.hpp"
#include "core/process.hpp"
#include "core/text.hpp"
#include "update/tool_command.hpp"

namespace qev::update {
namespace {

constexpr char kUnreachable[] = "Could not reach the update feed.";
constexpr char kNotValid[] = "Update feed is not valid JSON.";
constexpr char kMissingFields[] = "Update feed is missing version or dmg.";

// Either the feed of one source or the message it leaves as the last error.
Result<FeedFile> read_source(const std::string& url, const Tools& tools) {
  auto run = proc::run_capture(tool_command(tools.curl, {"-fsSL", "--max-time", "8", "--", url}),
                               kFeedBodyLimit);
  if (!run) return Failure{run.error().text()};
  // A body cut off at the cap counts as not a valid feed rather than an unreachable one, and it is
  // refused before the exit status is checked.
  if (run->overflowed) return Failure{kNotValid};
  if (!run->status.success()) return Failure{kUnreachable};

  auto feed = read_feed(text::lossy_utf8(run->out));
  if (!feed) return Failure{kNotValid};
  // The reader accepts a feed with no version, and it keeps values exactly as written, so "  "
  // passes the reader but fails here.
  if (text::trim(feed->version).empty() || text::trim(feed->dmg).empty())
    return Failure{kMissingFields};
  return *std::move(feed);
}

}  // namespace

FeedSources FeedSources::standard() {
  return {{
      std::string(kLocalDeskBase) + "/api/update/feed",
      std::string("https://") + build::kFeedInviteHost + "/latest.json",
      std::string("https://") + build::kFeedBucketHost + "/latest.json",
  }};
}

Result<FeedFile> load_feed(const FeedSources& sources, const Tools& tools) {
  std::string last = kUnreachable;
  for (const std::string& url : sources.urls) {
    auto result = read_source(url, tools);
    if (result) return result;
    last = result.error();
  }
  return Failure{last};
}

}  // namespace qev::update
