#include "model/assets.hpp"

#include <brotli/decode.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "model/content_policy.hpp"

namespace qev::assets {

const EmbeddedAsset* find(const std::vector<EmbeddedAsset>& table, std::string_view path) {
  for (const auto& asset : table)
    if (asset.path == path) return &asset;
  return nullptr;
}

std::optional<std::string> decompress(const EmbeddedAsset& asset) {
  std::string out(asset.original_size, '\0');
  std::size_t size = out.size();
  auto result = BrotliDecoderDecompress(static_cast<std::size_t>(asset.end - asset.begin),
                                        asset.begin, &size, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.original_size) return std::nullopt;
  return out;
}

std::string fresh_nonce() {
  unsigned char bytes[18];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
  unsigned char encoded[32];
  int length = EVP_EncodeBlock(encoded, bytes, sizeof bytes);
  return std::string(reinterpret_cast<char*>(encoded), length);
}

Response serve(const std::vector<EmbeddedAsset>& table, std::string_view path,
               std::string_view policy, std::string_view nonce) {
  if (path == "/" || path.empty()) path = "/index.html";
  const EmbeddedAsset* asset = find(table, path);
  std::optional<std::string> body = asset ? decompress(*asset) : std::nullopt;
  if (!body) return {404, "text/plain; charset=utf-8", "Not found", {}};

  Response response{200, std::string(asset->mime), std::move(*body), {}};
  if (asset->mime.starts_with("text/html")) {
    for (std::size_t at = response.body.find(kNoncePlaceholder); at != std::string::npos;
         at = response.body.find(kNoncePlaceholder, at + nonce.size()))
      response.body.replace(at, kNoncePlaceholder.size(), nonce);
    response.headers.emplace_back("Content-Security-Policy",
                                  app::page_policy(policy, asset->script_hashes, nonce));
  }
  return response;
}

}  // namespace qev::assets
