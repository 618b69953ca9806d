/*
 * Builds the shell's Content-Security-Policy from the build's remote origins and widens it for
 * each page. content_security_policy joins fixed directives with "; ". page_policy then uses
 * extend_directive to append script hashes to script-src and the style nonce to style-src. That
 * step relies on the "name sources; name sources" layout.
 */
#include "model/content_policy.hpp"

#include "core/build_settings.hpp"

namespace qev::model {
namespace {

std::string directive(std::string_view name, const std::vector<std::string>& sources) {
  std::string out(name);
  for (const auto& source : sources) out += " " + source;
  return out;
}

// Appends extra sources to the directive `name` inside a policy text.
std::string extend_directive(std::string policy, std::string_view name, std::string_view extra) {
  // When there are no hashes or no nonce, the directive is left exactly as it was.
  if (extra.empty()) return policy;
  std::string head = std::string(name) + " ";
  // A directive matches only at the start of the policy or right after "; ", so a name inside
  // another directive is not found. In "a x; script-src 'self'; b y", at points at "; script-src"
  // and is advanced by 2. The end is then the next ";", and the extra sources go just before it.
  std::size_t at = policy.starts_with(head) ? 0 : policy.find("; " + head);
  // When the directive is absent, the policy comes back unchanged and the extra sources are
  // dropped.
  if (at == std::string::npos) return policy;
  if (at != 0) at += 2;
  std::size_t end = policy.find(';', at);
  if (end == std::string::npos) end = policy.size();
  policy.insert(end, " " + std::string(extra));
  return policy;
}

}  // namespace

PolicySources PolicySources::from_build() {
  // The Mini's origin allows any port.
  return {std::string("http://") + build::kOfficeMiniAddress + ":*",
          std::string("https://") + build::kCloudWorkerHost};
}

std::string content_security_policy(const PolicySources& s) {
  const std::string loopback = "http://127.0.0.1:*", localhost = "http://localhost:*";
  std::vector<std::string> endpoints{"'self'"};
  endpoints.insert(endpoints.end(), s.channel_endpoints.begin(), s.channel_endpoints.end());
  // default-src and connect-src get 'self', any channel endpoints, then both loopback names on any
  // port and the two remote origins.
  for (const auto& source : {loopback, localhost, s.office_mini_origin, s.cloud_worker_origin})
    endpoints.push_back(source);
  const std::vector<std::string> remotes{loopback, localhost, s.office_mini_origin,
                                         s.cloud_worker_origin};
  // Prefixes a directive's own sources to the shared remote list used by img-src, media-src and
  // frame-src.
  auto with = [&](std::vector<std::string> head) {
    head.insert(head.end(), remotes.begin(), remotes.end());
    return head;
  };
  const std::vector<std::string> directives{
      directive("default-src", endpoints),
      directive("connect-src", endpoints),
      directive("img-src", with({"'self'", "data:", "blob:"})),
      directive("media-src", with({"'self'", "blob:", "data:"})),
      directive("style-src", {"'self'", "'unsafe-inline'"}),
      directive("font-src", {"'self'", "data:"}),
      directive("script-src", {"'self'", "'unsafe-inline'"}),
      directive("frame-src", with({"'self'"})),
  };
  std::string policy;
  for (const auto& d : directives) policy += (policy.empty() ? "" : "; ") + d;
  return policy;
}

std::string page_policy(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                        std::string_view style_nonce) {
  std::string hashes;
  for (auto hash : script_hashes) hashes += (hashes.empty() ? "" : " ") + std::string(hash);
  std::string out = extend_directive(std::string(policy), "script-src", hashes);
  if (!style_nonce.empty())
    out = extend_directive(out, "style-src", "'nonce-" + std::string(style_nonce) + "'");
  return out;
}

}  // namespace qev::model
