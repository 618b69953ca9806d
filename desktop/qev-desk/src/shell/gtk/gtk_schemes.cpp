#include <libsoup/soup.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "content_policy.hpp"
#include "gtk_shell.hpp"

namespace qev::shell::gtk {
namespace {

constexpr gsize kMaxCallBytes = 1 << 20;

void finish(WebKitURISchemeRequest* request, int status, const std::string& mime,
            std::string body, const std::vector<std::pair<std::string, std::string>>& headers) {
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

// Answers one page call on the main thread, once.
class SchemeResponder final : public Responder {
 public:
  SchemeResponder(GtkShell& shell, WebKitURISchemeRequest* request, std::string origin)
      : shell_(shell),
        request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
        origin_(std::move(origin)) {}
  ~SchemeResponder() override {
    // The last reference may go on a worker: hand the request back to GTK's thread.
    WebKitURISchemeRequest* request = request_;
    if (!shell_.queue().post([request] { g_object_unref(request); })) g_object_unref(request);
  }

  void resolve(std::string result_json) override { answer(200, std::move(result_json)); }
  void reject(std::string message) override {
    answer(400, nlohmann::json(message).dump(-1, ' ', false,
                                              nlohmann::json::error_handler_t::replace));
  }

 private:
  void answer(int status, std::string body) {
    if (answered_.exchange(true)) return;
    shell_.queue().post([request = request_, origin = origin_, status, body = std::move(body)] {
      std::vector<std::pair<std::string, std::string>> headers{
          {"Access-Control-Allow-Origin", origin.empty() ? "null" : origin},
          {"Cache-Control", "no-store"}};
      finish(request, status, "application/json", body, headers);
    });
  }

  GtkShell& shell_;
  WebKitURISchemeRequest* request_;
  std::string origin_;
  std::atomic<bool> answered_{false};
};

std::string read_body(WebKitURISchemeRequest* request, bool& too_large) {
  std::string body;
  too_large = false;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  char buffer[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (n <= 0) break;
    if (body.size() + static_cast<gsize>(n) > kMaxCallBytes) {
      too_large = true;
      break;
    }
    body.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  return body;
}

void serve_call(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  std::optional<std::string> origin;
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
    if (const char* value = soup_message_headers_get_one(headers, "Origin")) origin = value;
  auto responder = std::make_shared<SchemeResponder>(*shell, request, origin.value_or(""));

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* name_raw = path && path[0] == '/' ? g_uri_unescape_string(path + 1, nullptr) : nullptr;
  std::string name = name_raw ? name_raw : "";
  g_free(name_raw);
  if (!method || std::string_view(method) != "POST" || name.empty()) {
    responder->reject("Invalid call");
    return;
  }
  std::string label =
      shell->owns(webkit_uri_scheme_request_get_web_view(request)) ? shell->config().window.label
                                                                    : "";
  if (auto refusal = acl::refusal(shell->config().permissions, label, origin, name)) {
    responder->reject(*refusal);
    return;
  }
  bool too_large = false;
  std::string args = read_body(request, too_large);
  if (too_large) {
    responder->reject("Invalid call: arguments too large");
    return;
  }
  if (acl::is_operation(name)) {
    run_operation(*shell, name, args, responder);
    return;
  }
  // Page commands may block: they never run on the main thread.
  std::thread([handler = shell->handlers().command, name, args = std::move(args), label,
               responder] {
    bool known = handler && handler(Call{name, args, label, responder});
    if (!known) responder->reject("Command " + name + " not found");
  }).detach();
}

}  // namespace

void register_schemes(GtkShell& shell, WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (auto scheme : {app::kAppScheme, app::kIpcScheme}) {
    std::string name(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  webkit_web_context_register_uri_scheme(context, std::string(app::kAppScheme).c_str(),
                                         &serve_asset, &shell, nullptr);
  webkit_web_context_register_uri_scheme(context, std::string(app::kIpcScheme).c_str(),
                                         &serve_call, &shell, nullptr);
}

}  // namespace qev::shell::gtk
