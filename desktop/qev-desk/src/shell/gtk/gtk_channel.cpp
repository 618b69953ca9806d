#include <atomic>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/page_bridge.hpp"
#include "model/page_call.hpp"

namespace qev::shell::gtk {
namespace {

// Answers one page call exactly once: at once on the main thread, through the
// main queue from any other. A call whose responder goes away unanswered is
// rejected rather than left pending in the page.
class ReplyResponder final : public Responder {
 public:
  ReplyResponder(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context)
      : shell_(shell),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ReplyResponder() override {
    if (!answered_) reject("The call ended without an answer.");
    // The last owner may be a worker: let GTK's thread drop the engine objects.
    auto release = [reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (shell_.queue().on_main_thread() || !shell_.queue().post(release)) release();
  }

  void resolve(std::string result_json) override { answer(app::result_answer(result_json)); }
  void reject(std::string message) override { answer(app::rejection_answer(message)); }

 private:
  static void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    JSCValue* value = jsc_value_new_string(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  void answer(std::string text) {
    if (answered_.exchange(true)) return;
    if (shell_.queue().on_main_thread()) {
      send(reply_, context_, text);
      return;
    }
    // The queue holds its own references: this responder may be gone by then.
    webkit_script_message_reply_ref(reply_);
    g_object_ref(context_);
    bool posted = shell_.queue().post([reply = reply_, context = context_, text = std::move(text)] {
      send(reply, context, text);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
    if (!posted) {
      // The event loop has ended; the engine objects are released with it.
      webkit_script_message_reply_unref(reply_);
      g_object_unref(context_);
    }
  }

  GtkShell& shell_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

std::optional<app::PageCall> read_call(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  g_free(raw);
  return app::read_page_call(text);
}

// Main thread. The origin comes from the relay, which reads the frame's own
// security origin (self.origin: "null" when opaque) in its isolated world,
// where page scripts cannot reach.
gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                 gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  auto responder = std::make_shared<ReplyResponder>(*shell, reply, jsc_value_get_context(value));
  auto call = read_call(value);
  if (!call) {
    responder->reject("Invalid call");
    return TRUE;
  }
  // The content manager belongs to the main window's web view alone.
  const std::string& label = shell->config().window.label;
  if (auto refusal = acl::refusal(shell->config().permissions, label, call->origin, call->name)) {
    responder->reject(*refusal);
    return TRUE;
  }
  if (acl::is_operation(call->name)) {
    run_operation(*shell, call->name, call->args, responder);
    return TRUE;
  }
  const auto& handler = shell->handlers().command;
  if (!handler || !handler(Call{call->name, call->args, label, responder}))
    responder->reject("Command " + call->name + " not found");
  return TRUE;
}

}  // namespace

void register_channel(GtkShell& shell, WebKitUserContentManager* content) {
  std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandler);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(&on_call), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, std::string(kBridgeHandler).c_str(), std::string(kBridgeWorld).c_str());
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      std::string(kBridgeRelay).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, std::string(kBridgeWorld).c_str(), nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);
}

}  // namespace qev::shell::gtk
