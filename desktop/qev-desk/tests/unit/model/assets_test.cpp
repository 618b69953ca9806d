/*
 * Tests serving of embedded web assets: serve looks an entry up by exact path in a table of
 * Brotli-compressed bodies, decompresses it, and for HTML writes the given nonce over the
 * placeholder and returns a Content-Security-Policy header. SmallTable builds such a table in
 * memory; its entries point into the struct's own strings, so the table is usable only while that
 * SmallTable lives. The EmbeddedAssets tests check the table built into the executable, and that
 * each page's recorded script hash matches its one inline script.
 */
#include "model/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "model/content_policy.hpp"

namespace {

using namespace qev::assets;

// Compresses at quality 9 into a buffer of the worst-case size, then trims it to the size the
// encoder reports back.
std::string brotli(const std::string& data) {
  size_t size = BrotliEncoderMaxCompressedSize(data.size());
  std::string out(size, '\0');
  BrotliEncoderCompress(9, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                        reinterpret_cast<const uint8_t*>(data.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// Builds a CSP hash source: base64 of the 32-byte digest is 44 characters, which fits the 64-byte
// buffer, wrapped as 'sha256-...'.
std::string sha256_source(const std::string& text) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  unsigned char encoded[64];
  int n = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), n) + "'";
}

struct SmallTable {
  // Members are initialised in declaration order, so each _br string is built from the string
  // above it before table takes pointers into both.
  std::string page = "<style nonce=\"__QEV_STYLE_NONCE__\">b{}</style><script>go()</script>";
  std::string page_br = brotli(page);
  std::string font = std::string(3000, 'x') + "tail";
  std::string font_br = brotli(font);
  std::vector<EmbeddedAsset> table{
      {"/index.html",
       "text/html; charset=utf-8",
       ptr(page_br),
       ptr(page_br) + page_br.size(),
       page.size(),
       {"'sha256-X='"}},
      {"/fonts/a.ttf", "font/ttf", ptr(font_br), ptr(font_br) + font_br.size(), font.size(), {}},
  };
  static const unsigned char* ptr(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
  }
};

TEST(Assets, ServesDecompressedBytesByPath) {
  SmallTable t;
  Response font = serve(t.table, "/fonts/a.ttf", "default-src 'self'", "N");
  EXPECT_EQ(font.status, 200);
  EXPECT_EQ(font.mime, "font/ttf");
  EXPECT_EQ(font.body, t.font);
  EXPECT_TRUE(font.headers.empty());
}

// The style directive gains the nonce and the script directive gains the entry's recorded hash;
// "/" serves the same page as /index.html.
TEST(Assets, HtmlGetsThePolicyAndTheNonceWrittenIn) {
  SmallTable t;
  Response page = serve(t.table, "/index.html", "style-src 'self'; script-src 'self'", "abc123");
  EXPECT_EQ(page.body, "<style nonce=\"abc123\">b{}</style><script>go()</script>");
  ASSERT_EQ(page.headers.size(), 1u);
  EXPECT_EQ(page.headers[0].first, "Content-Security-Policy");
  EXPECT_EQ(page.headers[0].second,
            "style-src 'self' 'nonce-abc123'; script-src 'self' 'sha256-X='");
  EXPECT_EQ(serve(t.table, "/", "", "abc123").body, page.body);
}

// Lookup is exact: no path normalisation, case folding or added leading slash.
TEST(Assets, UnknownPathsAre404) {
  SmallTable t;
  for (auto path : {"/missing.js", "/index.html/..", "/INDEX.HTML", "index.html"})
    EXPECT_EQ(serve(t.table, path, "", "n").status, 404) << path;
}

TEST(Assets, ADamagedAssetIsAnErrorThatSaysWhy) {
  SmallTable t;
  auto broken = t.table;
  // Raising the announced size by one, 3004 to 3005, makes the stream end short; serve answers 500
  // with the reason and decompress gives no value.
  broken[1].original_size += 1;
  Response served = serve(broken, "/fonts/a.ttf", "", "n");
  EXPECT_EQ(served.status, 500);
  EXPECT_EQ(served.body,
            "The embedded /fonts/a.ttf cannot be read. The Brotli stream ends before its "
            "announced 3005 bytes.");
  EXPECT_FALSE(decompress(broken[1]));
}

TEST(Assets, NoncesAreFreshEachServe) {
  // Each nonce is 24 characters, and two calls differ.
  std::string a = fresh_nonce(), b = fresh_nonce();
  EXPECT_EQ(a.size(), 24u);
  EXPECT_NE(a, b);
}

TEST(EmbeddedAssets, TheBootPageAndItsAssetsAreInTheExecutable) {
  const auto& table = embedded_assets();
  for (auto path : {"/index.html", "/fonts/Montserrat-Light.ttf", "/fonts/Montserrat-Regular.ttf",
                    "/fonts/Montserrat-Bold.ttf", "/fonts/Montserrat-Black.ttf", "/intro.mp4",
                    "/poster.jpg", "/stopped.html"}) {
    const EmbeddedAsset* asset = find(table, path);
    ASSERT_NE(asset, nullptr) << path;
    auto body = decompress(*asset);
    ASSERT_TRUE(body) << path;
    // A decompressed length equal to original_size checks the whole stream, not just the lookup.
    EXPECT_EQ(body->size(), asset->original_size);
  }
}

TEST(EmbeddedAssets, RecordedHashIsThatOfThePagesOneInlineScript) {
  for (auto path : {"/index.html", "/stopped.html"}) {
    const EmbeddedAsset* page = find(embedded_assets(), path);
    ASSERT_NE(page, nullptr) << path;
    std::string html = *decompress(*page);
    auto open = html.find("<script>");
    auto close = html.find("</script>", open);
    ASSERT_NE(open, std::string::npos) << path;
    ASSERT_EQ(page->script_hashes.size(), 1u) << path;
    // open + 8 skips "<script>" itself, so the hash covers only the text between the tags.
    EXPECT_EQ(page->script_hashes[0], sha256_source(html.substr(open + 8, close - open - 8)))
        << path;
    Response served = serve(
        embedded_assets(), path,
        qev::model::content_security_policy(qev::model::PolicySources::from_build()), "NONCE1");
    // Serving with the build's real policy must leave no placeholder behind.
    EXPECT_EQ(served.body.find(kNoncePlaceholder), std::string::npos) << path;
    EXPECT_NE(served.body.find("nonce=\"NONCE1\""), std::string::npos) << path;
  }
}

}  // namespace
