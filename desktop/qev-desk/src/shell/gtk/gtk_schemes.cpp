#include <libsoup/soup.h>

#include "model/content_policy.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

void finish(WebKitURISchemeRequest* request, int status, const std::string& mime, std::string body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  gsize size = body.size();
  GBytes* bytes = g_bytes_new(body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers)
    soup_message_headers_replace(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const Config& config = shell->config();
  std::string nonce = assets::fresh_nonce();
  assets::Response response = assets::serve(
      *config.assets, webkit_uri_scheme_request_get_path(request), config.policy, nonce);
  response.headers.emplace_back("Cache-Control", "no-store");
  finish(request, response.status, response.mime, std::move(response.body), response.headers);
}

}  // namespace

void register_schemes(GtkShell& shell, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  std::string scheme(app::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve_asset, &shell, nullptr);
}

}  // namespace qev::shell::gtk
