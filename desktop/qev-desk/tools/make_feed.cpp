// make_feed VERSION IMAGE_URL OUTPUT
//
// Writes the update feed document ("latest.json") for a published build. The
// document is checked with the application's own feed reader and download
// rules before it is written, so a feed this tool writes is one the updater
// acts on. It refuses what the updater would refuse and, as a release rule,
// anything but a dotted numeric version and an https address (plain http only
// to this machine) whose file is the image name the updater downloads.
// OUTPUT is replaced in one step: on refusal nothing is written.
#include <curl/curl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "core/build_settings.hpp"
#include "update/feed_reader.hpp"
#include "update/feed_update.hpp"
#include "update/version.hpp"

namespace {

namespace fs = std::filesystem;
using qev::update::FeedFile;

std::string image_name(const std::string& version) {
  return "KELVO-Desk_" + version + "_aarch64.dmg";
}

std::optional<std::string> release_version_refusal(const std::string& version) {
  static const std::regex dotted_numbers("[0-9]+(\\.[0-9]+)*");
  if (!std::regex_match(version, dotted_numbers))
    return "Version \"" + version +
           "\" is not a release version (numbers and dots, such as 0.1.8).";
  return std::nullopt;
}

bool is_loopback_host(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK) return std::nullopt;
  std::string text(value);
  curl_free(value);
  return text;
}

std::optional<std::string> release_image_refusal(const std::string& version,
                                                 const std::string& address) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  if (!url) return "Out of memory.";
  if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0))
    return "Image address \"" + address + "\" is not a URL: " + curl_url_strerror(code) + ".";
  std::string scheme = url_part(url.get(), CURLUPART_SCHEME).value_or("");
  std::string host = url_part(url.get(), CURLUPART_HOST).value_or("");
  if (url_part(url.get(), CURLUPART_USER) || url_part(url.get(), CURLUPART_PASSWORD))
    return "Image address \"" + address + "\" carries credentials; a published feed must not.";
  if (scheme != "https" && !(scheme == "http" && is_loopback_host(host)))
    return "Image address \"" + address + "\" must be https (plain http only to this machine).";
  std::string path = url_part(url.get(), CURLUPART_PATH).value_or("");
  std::string expected = image_name(version);
  if (!path.ends_with("/" + expected) || url_part(url.get(), CURLUPART_QUERY) ||
      url_part(url.get(), CURLUPART_FRAGMENT))
    return "Image address \"" + address + "\" must end in /" + expected +
           ", the image the updater downloads for " + version + ".";
  return std::nullopt;
}

std::string feed_text(const std::string& version, const std::string& address) {
  nlohmann::ordered_json feed;
  feed["version"] = version;
  feed["dmg"] = address;
  feed["name"] = qev::build::kProductName;
  return feed.dump() + "\n";
}

// Whatever the checks above let through must read back unchanged and pass the
// updater's own download rules; anything else is a fault of this tool.
bool updater_accepts(const std::string& text, const std::string& version,
                     const std::string& address) {
  std::optional<FeedFile> read = qev::update::read_feed(text);
  return read && read->version == version && read->dmg == address &&
         read->name == qev::build::kProductName && !qev::update::download_refusal(*read);
}

bool write_atomically(const fs::path& output, const std::string& text) {
  fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  std::string staging = (folder / ("." + output.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(staging.data());
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                 ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
  written = ::close(fd) == 0 && written;
  std::error_code error;
  if (written) fs::rename(staging, output, error);
  if (!written || error) {
    fs::remove(staging, error);
    return false;
  }
  return true;
}

int refuse(const std::string& message) {
  std::cerr << "make_feed: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_feed VERSION IMAGE_URL OUTPUT\n";
    return 2;
  }
  const std::string version = argv[1];
  const std::string address = argv[2];
  const fs::path output = argv[3];

  if (auto refusal = qev::update::download_refusal(FeedFile{version, address, ""}))
    return refuse(*refusal);
  if (auto refusal = release_version_refusal(version)) return refuse(*refusal);
  if (qev::update::version_parts(version).empty())
    return refuse("Version \"" + version + "\" has no number the updater can compare.");
  if (auto refusal = release_image_refusal(version, address)) return refuse(*refusal);

  std::string text = feed_text(version, address);
  if (!updater_accepts(text, version, address))
    return refuse("The feed for " + version + " would not be accepted by the updater.");
  if (!write_atomically(output, text)) return refuse("Cannot write " + output.string() + ".");
  std::cout << output.string() << ": " << text;
  return 0;
}
