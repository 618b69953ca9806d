/*
 * Checks a string with libcurl's URL parser, giving nullopt when it parses and libcurl's own error
 * text when it does not.
 */
#include "app/desk_url.hpp"

#include <curl/curl.h>

#include <memory>

namespace qev::app {

std::optional<std::string> url_problem(std::string_view url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return std::string(curl_url_strerror(CURLUE_OUT_OF_MEMORY));
  // curl_url_set needs a NUL-terminated string, which a string_view does not promise.
  std::string text(url);
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0);
  if (code == CURLUE_OK) return std::nullopt;
  return std::string(curl_url_strerror(code));
}

}  // namespace qev::app
