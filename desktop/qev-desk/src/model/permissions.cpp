/*
 * Turns the embedded JSON permission list into window labels, origin patterns, commands and
 * operations, and answers whether a page or a call is admitted. Origins are split into scheme,
 * host and port by libcurl's URL parser. A pattern may end in ":*" to admit any port, and an empty
 * port compares as the scheme's default. decide first checks the window and the origin. It then
 * sorts the name into an operation (dotted) or a command and looks it up in the matching list.
 * shipped parses the list once and keeps it for the process.
 */
#include "model/permissions.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "model/permissions_json.hpp"

namespace qev::acl {
namespace {

// CURLU_NON_SUPPORT_SCHEME lets URLs with schemes libcurl does not handle still parse. A text that
// is not a URL, or has no scheme or host (as "null"), gives nothing. The port is asked for without
// flags, so a URL with no explicit port gets an empty port.
std::optional<Origin> parse_origin_anew(std::string_view text) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  // The copy gives libcurl the terminated C string that a string_view cannot promise.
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
  return Origin{*scheme, *host, part(CURLUPART_PORT).value_or(""), false};
}

// Every call a page makes names its origin, and a desk names the same one all
// day: the last one read is kept rather than parsed again.
std::optional<Origin> parse_origin(std::string_view text) {
  struct Last {
    std::string text;
    std::optional<Origin> origin;
  };
  thread_local std::optional<Last> last;
  // This is a one-entry cache per thread. A different text replaces the entry, and a failed parse
  // is cached too, as an empty origin.
  if (!last || last->text != text) last = Last{std::string(text), parse_origin_anew(text)};
  return last->origin;
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string default_port(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  return "";
}

bool matches(const Origin& pattern, const Origin& origin) {
  if (pattern.scheme != origin.scheme || pattern.host != origin.host) return false;
  if (pattern.any_port) return true;
  auto port_or_default = [](const Origin& o) {
    return o.port.empty() ? default_port(o.scheme) : o.port;
  };
  return port_or_default(pattern) == port_or_default(origin);
}

// Both the window label and the caller's origin must pass. A caller whose origin did not parse is
// never admitted.
bool admits(const PermissionList& list, std::string_view window_label,
            const std::optional<Origin>& caller) {
  return contains(list.windows, window_label) && caller &&
         std::any_of(list.origins.begin(), list.origins.end(),
                     [&](const Origin& pattern) { return matches(pattern, *caller); });
}

std::optional<Origin> parse_origin_pattern(std::string_view pattern) {
  bool any_port = pattern.ends_with(":*");
  if (any_port) pattern.remove_suffix(2);
  auto origin = parse_origin(pattern);
  if (origin) origin->any_port = any_port;
  return origin;
}

}  // namespace

// Throws on malformed JSON, a missing key, a value of the wrong type, or an origin pattern that
// does not parse. No partial list is returned.
PermissionList parse(std::string_view json) {
  auto doc = nlohmann::json::parse(json);
  std::vector<Origin> origins;
  for (const auto& text : doc.at("origins").get<std::vector<std::string>>()) {
    auto pattern = parse_origin_pattern(text);
    if (!pattern) throw std::invalid_argument("bad origin pattern in the permission list: " + text);
    origins.push_back(*pattern);
  }
  return {doc.at("windows").get<std::vector<std::string>>(), std::move(origins),
          doc.at("commands").get<std::vector<std::string>>(),
          doc.at("operations").get<std::vector<std::string>>()};
}

const PermissionList& shipped() {
  // The list is parsed on the first call. If parsing throws, the static stays uninitialised and
  // the next call tries again.
  static const PermissionList list = parse(kPermissionsJson);
  return list;
}

bool origin_matches(std::string_view pattern, std::string_view origin) {
  auto want = parse_origin_pattern(pattern);
  auto got = parse_origin(origin);
  return want && got && matches(*want, *got);
}

// Only the dot decides: "fs.read" is an operation and "greet" a command.
bool is_operation(std::string_view name) {
  return name.find('.') != std::string_view::npos;
}

std::string origin_text(std::string_view protocol, std::string_view host, int port) {
  if (protocol.empty() || host.empty()) return "null";
  std::string text = std::string(protocol) + "://";
  bool ipv6 = host.find(':') != std::string_view::npos && !host.starts_with('[');
  text += ipv6 ? "[" + std::string(host) + "]" : std::string(host);
  if (port > 0) text += ":" + std::to_string(port);
  return text;
}

bool admits_page(const PermissionList& list, std::string_view window_label,
                 std::string_view page_url) {
  return admits(list, window_label, parse_origin(page_url));
}

// A missing origin counts as unadmitted. An unadmitted caller and an operation absent from the
// operations list get the same refusal text. A command is reported "not found" only after the
// caller has been admitted.
Result<Grant> decide(const PermissionList& list, std::string_view window_label,
                     std::optional<std::string_view> origin, std::string_view name) {
  bool admitted = admits(list, window_label, origin ? parse_origin(*origin) : std::nullopt);
  bool operation = is_operation(name);
  if (!admitted || (operation && !contains(list.operations, name)))
    return Failure{"Command " + std::string(name) + " not allowed by ACL"};
  if (operation) return Grant::operation;
  if (!contains(list.commands, name)) return Failure{"Command " + std::string(name) + " not found"};
  return Grant::command;
}

}  // namespace qev::acl
