#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qev::assets {

// One boot asset, stored Brotli-compressed in the executable.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html"
  std::string_view mime;
  const unsigned char* begin;
  const unsigned char* end;
  std::size_t original_size;
  std::vector<std::string_view> script_hashes;  // 'sha256-…' sources of HTML pages
};

const std::vector<EmbeddedAsset>& embedded_assets();

const EmbeddedAsset* find(const std::vector<EmbeddedAsset>& table, std::string_view path);
std::optional<std::string> decompress(const EmbeddedAsset& asset);

// Written in the page where the shell puts the fresh style nonce.
inline constexpr std::string_view kNoncePlaceholder = "__QEV_STYLE_NONCE__";

std::string fresh_nonce();

struct Response {
  int status = 200;
  std::string mime;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// What the shell answers for a request to its own scheme. `path` is the URL
// path; an unknown path is a 404.
Response serve(const std::vector<EmbeddedAsset>& table, std::string_view path,
               std::string_view policy, std::string_view nonce);

}  // namespace qev::assets
