/*
 * Decides whether a page's call is allowed by a permission list read from JSON: the window label
 * must be listed, the page's origin must match a listed origin pattern, and a dotted name must
 * also be listed among the operations. Origins are compared by scheme, host and port parsed with
 * libcurl, with 80 or 443 filled in for http and https when no port is given, and a ":*" pattern
 * suffix accepting any port. shipped() parses the embedded list once, on first use.
 */
#include "permissions.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "permissions_json.hpp"

namespace qev::acl {
namespace {

struct Origin {
  std::string scheme, host, port;  // port empty: the scheme's default
};

// CURLU_NON_SUPPORT_SCHEME lets schemes libcurl does not fetch, such as qev, still parse; a text
// without scheme or host gives nullopt.
std::optional<Origin> parse_origin(std::string_view text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  std::string owned(text);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME))
    return std::nullopt;
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl_url_get(url.get(), which, &value, 0) != CURLUE_OK) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
  };
  auto scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  return Origin{*scheme, *host, part(CURLUPART_PORT).value_or("")};
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return "";
}

}  // namespace

PermissionList parse(std::string_view json) {
  // Throws on malformed JSON or when any of the four keys is absent or not a list of strings.
  auto doc = nlohmann::json::parse(json);
  return {doc.at("windows").get<std::vector<std::string>>(),
          doc.at("origins").get<std::vector<std::string>>(),
          doc.at("commands").get<std::vector<std::string>>(),
          doc.at("operations").get<std::vector<std::string>>()};
}

const PermissionList& shipped() {
  static const PermissionList list = parse(kPermissionsJson);
  return list;
}

bool origin_matches(std::string_view pattern, std::string_view origin) {
  // The ":*" suffix is cut before parsing, so the remaining pattern is an ordinary origin.
  bool any_port = pattern.ends_with(":*");
  if (any_port) pattern.remove_suffix(2);
  auto want = parse_origin(pattern);
  auto got = parse_origin(origin);
  if (!want || !got || want->scheme != got->scheme || want->host != got->host) return false;
  if (any_port) return true;
  auto port_or_default = [](const Origin& o) {
    return o.port.empty() ? default_port(o.scheme) : o.port;
  };
  return port_or_default(*want) == port_or_default(*got);
}

bool is_operation(std::string_view name) {
  return name.find('.') != std::string_view::npos;
}

std::optional<std::string> refusal(const PermissionList& list, std::string_view window_label,
                                   std::optional<std::string_view> origin, std::string_view name) {
  bool admitted = contains(list.windows, window_label) && origin &&
                  std::any_of(list.origins.begin(), list.origins.end(),
                              [&](const std::string& p) { return origin_matches(p, *origin); });
  // Names without a dot are granted here; only dotted operation names are looked up in the list.
  bool granted = is_operation(name) ? contains(list.operations, name) : true;
  if (admitted && granted) return std::nullopt;
  // The same message is given whether the window, the origin or the operation was not admitted.
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace qev::acl
