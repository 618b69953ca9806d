#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "update/context.hpp"
#include "update/download_place.hpp"
#include "update/feed_reader.hpp"
#include "update/job.hpp"

namespace qev::update {

// Why a feed's version or dmg must not reach the download, or nothing.
// The version names the download file, so it must stay one plain file name;
// the dmg must be an http(s) address.
std::optional<std::string> download_refusal(const FeedFile& feed);

// Whether a volume entry's name has the extension "app" (case-sensitive).
bool has_app_extension(std::string_view name);

// The update thread's work from its first report to job_ok or job_fail: read
// the feed, download a newer build, attach it, check and install the package.
// Runs on the calling thread.
void run_feed_update(const JobReporter& report, const UpdateContext& context);

}  // namespace qev::update
