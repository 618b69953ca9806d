/*
 * Serves the application's own URL scheme inside WebKitGTK. register_schemes marks the scheme
 * secure and CORS-enabled and routes each request to on_request, which asks serve_asset for the
 * request's path under the shell's config and passes the answer to finish. finish wraps the body
 * in a memory stream and copies the status, MIME type and headers onto the scheme response before
 * completing the request.
 */
#include <libsoup/soup.h>

#include "model/content_policy.hpp"
#include "shell/asset_service.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

void finish(WebKitURISchemeRequest* request, const assets::Response& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  finish(request, serve_asset(shell->config(), webkit_uri_scheme_request_get_path(request)));
}

}  // namespace

void register_schemes(GtkShell& shell, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  std::string scheme(model::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // The shell's address is the handler's data with no destroy function, so the shell must outlive
  // the context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_request, &shell, nullptr);
}

}  // namespace qev::shell::gtk
