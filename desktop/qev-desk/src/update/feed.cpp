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
Outcome<FeedFile> read_source(const std::string& url, const Tools& tools) {
  auto run = proc::run_capture(tool_command(tools.curl, {"-fsSL", "--max-time", "8", "--", url}),
                               kFeedBodyLimit);
  if (auto* error = std::get_if<SysError>(&run)) return Failure{error->text()};
  auto& output = std::get<proc::Output>(run);
  if (output.overflowed) return Failure{kNotValid};
  if (!output.status.success()) return Failure{kUnreachable};

  auto feed = read_feed(text::lossy_utf8(output.out));
  if (!feed) return Failure{kNotValid};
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

Outcome<FeedFile> load_feed(const FeedSources& sources, const Tools& tools) {
  Failure last{kUnreachable};
  for (const std::string& url : sources.urls) {
    auto result = read_source(url, tools);
    if (std::holds_alternative<FeedFile>(result)) return result;
    last = std::get<Failure>(std::move(result));
  }
  return last;
}

}  // namespace qev::update
