#include <chrono>
#include <cstdlib>
#include <string>

#include "core/startup_trace.hpp"
#include "shell/drop_guard.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_channel.hpp"
#include "shell/startup_trace_script.hpp"

namespace qev::shell::gtk {
namespace {

// The engine's reply to one script message, with the context its answer
// value is made in.
class ScriptReply final : public Delivery {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReply() override {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void deliver(const std::string& answer_text) override {
    JSCValue* value = jsc_value_new_string(context_, answer_text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

std::optional<model::PageCall> read_call(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  g_free(raw);
  return model::read_page_call(text);
}

// Main thread. WebKitGTK names no frame with a script message: the origin is
// the relay's, which reads its frame's own security origin (self.origin:
// "null" when opaque) in its isolated world, where page scripts cannot reach.
gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  auto responder = std::make_shared<PageReply>(
      shell->shared_queue(), std::make_shared<ScriptReply>(reply, jsc_value_get_context(value)));
  auto call = read_call(value);
  std::string origin = call ? call->origin : std::string();
  route_call(*shell, std::move(call), std::move(origin), std::move(responder));
  return TRUE;
}

// "<step> <ms since the epoch>" from the trace script.
void on_trace_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::string report = text ? text : "";
  g_free(text);
  auto space = report.rfind(' ');
  if (space == std::string::npos) return;
  double epoch_ms = std::strtod(report.c_str() + space + 1, nullptr);
  trace::startup_mark_at("web content: " + report.substr(0, space),
                         std::chrono::system_clock::time_point(
                             std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                 std::chrono::duration<double, std::milli>(epoch_ms))));
}

void register_startup_trace(WebKitUserContentManager* content) {
  std::string signal = "script-message-received::" + std::string(kStartupTraceHandler);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&on_trace_report), nullptr);
  webkit_user_content_manager_register_script_message_handler_in_world(
      content, std::string(kStartupTraceHandler).c_str(), std::string(kBridgeWorld).c_str());
  WebKitUserScript* script = webkit_user_script_new_for_world(
      std::string(kStartupTraceScript).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, std::string(kBridgeWorld).c_str(), nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace

void register_channel(GtkShell& shell, WebKitUserContentManager* content) {
  std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandler);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&on_call), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, std::string(kBridgeHandler).c_str(), std::string(kBridgeWorld).c_str());
  for (std::string_view source : {kBridgeRelay, kDropGuard}) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, std::string(kBridgeWorld).c_str(), nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  if (trace::startup_tracing()) register_startup_trace(content);
}

}  // namespace qev::shell::gtk
