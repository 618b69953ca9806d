#include <atomic>
#include <nlohmann/json.hpp>

#include "gtk_shell.hpp"
#include "page_bridge.hpp"
#include "worker_pool.hpp"

namespace qev::shell::gtk {
namespace {

constexpr std::size_t kMaxCallBytes = 1 << 20;

// Answers one page call, once, on the main thread.
class ReplyResponder final : public Responder {
 public:
  ReplyResponder(GtkShell& shell, WebKitScriptMessageReply* reply, JSCContext* context)
      : shell_(shell),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ReplyResponder() override {
    // The last owner may be a worker: let GTK's thread drop the engine objects.
    auto release = [reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (!shell_.queue().post(release)) release();
  }

  void resolve(std::string result_json) override { answer("1" + result_json); }
  void reject(std::string message) override {
    std::string text = "0";
    text += nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    answer(std::move(text));
  }

 private:
  void answer(std::string text) {
    if (answered_.exchange(true)) return;
    shell_.queue().post([reply = reply_, context = context_, text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    });
  }

  GtkShell& shell_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

struct CallMessage {
  std::string origin, name, args;
};

std::optional<CallMessage> read_call(JSCValue* value) {
  if (!jsc_value_is_string(value)) return std::nullopt;
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  g_free(raw);
  if (text.size() > kMaxCallBytes) return std::nullopt;
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (!doc.is_object()) return std::nullopt;
  auto field = [&](const char* key) -> std::optional<std::string> {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto origin = field("origin"), name = field("name"), args = field("args");
  if (!origin || !name || !args || name->empty()) return std::nullopt;
  return CallMessage{*origin, *name, *args};
}

WorkerPool& command_workers() {
  static WorkerPool* pool = new WorkerPool;  // lives until exit, like its threads
  return *pool;
}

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
  // Page commands may block: they never run on the main thread.
  command_workers().run(
      [handler = shell->handlers().command, call = std::move(*call), label, responder] {
        bool known = handler && handler(Call{call.name, call.args, label, responder});
        if (!known) responder->reject("Command " + call.name + " not found");
      });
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
