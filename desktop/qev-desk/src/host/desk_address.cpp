/*
 * Builds desk URLs and checks them with libcurl's URL API. parse holds a CURLU handle in a
 * unique_ptr that calls curl_url_cleanup, and it turns a failing curl code into that code's text
 * as a Failure. Both checks parse the URL and then discard the handle.
 */
#include "host/desk_address.hpp"

#include <curl/curl.h>

#include <memory>

#include "core/result.hpp"

namespace qev::host {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The parsed URL, or the parser's description of what is wrong.
Result<UrlHandle> parse(std::string_view url) {
  UrlHandle handle(curl_url(), curl_url_cleanup);
  if (!handle) return Failure{curl_url_strerror(CURLUE_OUT_OF_MEMORY)};
  std::string text(url);
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
  if (code != CURLUE_OK) return Failure{curl_url_strerror(code)};
  return handle;
}

}  // namespace

std::string desk_url(std::string_view base) {
  return std::string(base) + kLoginPath;
}

std::optional<std::string> url_problem(std::string_view url) {
  auto parsed = parse(url);
  if (!parsed) return parsed.error();
  return std::nullopt;
}

std::optional<std::string> http_url_problem(std::string_view url) {
  auto parsed = parse(url);
  if (!parsed) return parsed.error();
  char* scheme = nullptr;
  CURLUcode code = curl_url_get(parsed->get(), CURLUPART_SCHEME, &scheme, 0);
  if (code != CURLUE_OK) return std::string(curl_url_strerror(code));
  std::string name(scheme);
  // The scheme text is allocated by curl, so it is copied first and then released with curl_free.
  curl_free(scheme);
  if (name == "http" || name == "https") return std::nullopt;
  return "its scheme is " + name;
}

}  // namespace qev::host
