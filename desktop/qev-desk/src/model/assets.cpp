/*
 * Looks up Brotli-compressed boot assets by path, decodes them to their recorded size, and builds
 * the response the shell returns for its own scheme. For HTML pages, serve puts the per-response
 * style nonce in place of every placeholder and attaches the page policy, extended with the
 * asset's script hashes.
 */
#include "model/assets.hpp"

#include <stdexcept>

#include "core/base64.hpp"
#include "core/brotli.hpp"
#include "core/random_bytes.hpp"
#include "model/content_policy.hpp"

namespace qev::assets {

const EmbeddedAsset* find(const std::vector<EmbeddedAsset>& table, std::string_view path) {
  // This is a linear search, so when two entries share a path the first one wins.
  for (const auto& asset : table)
    if (asset.path == path) return &asset;
  return nullptr;
}

namespace {

Result<std::string, brotli::Refusal> decode(const EmbeddedAsset& asset) {
  std::string_view stream(reinterpret_cast<const char*>(asset.begin),
                          static_cast<std::size_t>(asset.end - asset.begin));
  return brotli::decode(stream, asset.original_size);
}

}  // namespace

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  auto decoded = decode(asset);
  if (!decoded) return std::nullopt;
  return std::move(decoded).value();
}

std::string fresh_nonce() {
  // 18 random bytes encode to 24 base64 characters with no padding.
  std::optional<std::string> bytes = random_bytes(18);
  if (!bytes) throw std::runtime_error("no random bytes");
  return base64::encode(*bytes);
}

Response serve(const std::vector<EmbeddedAsset>& table, std::string_view path,
               std::string_view policy, std::string_view nonce) {
  // Both the empty path and "/" serve /index.html.
  if (path == "/" || path.empty()) path = "/index.html";
  const EmbeddedAsset* asset = find(table, path);
  if (!asset) return {404, "text/plain; charset=utf-8", "Not found", {}};
  auto decoded = decode(*asset);
  if (!decoded)
    return {500,
            "text/plain; charset=utf-8",
            "The embedded " + std::string(path) + " cannot be read. " +
                brotli::describe(decoded.error(), asset->original_size),
            {}};

  Response response{200, std::string(asset->mime), std::move(decoded).value(), {}};
  // Only HTML bodies get a nonce and a policy header; other types pass through unchanged.
  if (asset->mime.starts_with("text/html")) {
    // Each search resumes after the inserted nonce, so the loop never rescans text it has just
    // written.
    for (std::size_t at = response.body.find(kNoncePlaceholder); at != std::string::npos;
         at = response.body.find(kNoncePlaceholder, at + nonce.size()))
      response.body.replace(at, kNoncePlaceholder.size(), nonce);
    response.headers.emplace_back("Content-Security-Policy",
                                  model::page_policy(policy, asset->script_hashes, nonce));
  }
  return response;
}

}  // namespace qev::assets
