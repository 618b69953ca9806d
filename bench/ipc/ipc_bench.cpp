// Page command round trip against the engine's bare script-message round trip,
// both measured by the same page in the same run: 1,000 sequential calls of
// qev.invoke("update_job_status") through the real shell, the real permission
// check and the real dispatcher, then 1,000 postMessage round trips to a
// script-message handler that replies at once.

#include <iostream>

#include "app_context.hpp"
#include "assets.hpp"
#include "commands.hpp"
#include "gtk/gtk_shell.hpp"
#include "shell_config.hpp"
#include "update/job.hpp"

namespace {

// The engine's clock is coarse (1 ms), so calls are timed in batches of ten
// and each batch gives one per-call figure.
constexpr char kBenchPage[] = R"js((function () {
  if (window.__benchStarted || document.readyState !== "complete") return;
  window.__benchStarted = true;
  const batches = 100, perBatch = 10;
  const stats = (samples) => {
    samples.sort((a, b) => a - b);
    return { median: samples[Math.floor(samples.length / 2)], p99: samples[Math.floor(samples.length * 0.99)] };
  };
  const time = async (call) => {
    const samples = [];
    for (let b = 0; b < batches; b++) {
      const t = performance.now();
      for (let i = 0; i < perBatch; i++) await call(i);
      samples.push((performance.now() - t) / perBatch);
    }
    return stats(samples);
  };
  const command = () => window.qev.invoke("update_job_status");
  const bare = (i) => window.webkit.messageHandlers.bare.postMessage(i);
  (async () => {
    for (let i = 0; i < 50; i++) { await command(); await bare(i); }
    const result = { command: await time(command), bare: await time(bare) };
    await window.qev.invoke("bench_result", result);
  })();
})())js";

gboolean reply_at_once(WebKitUserContentManager*, JSCValue* message,
                       WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

int main() {
  auto app = std::make_shared<qev::app::App>();
  app->records.manage(std::make_shared<qev::update::UpdateState>());
  qev::shell::gtk::GtkShell* gtk = nullptr;
  qev::shell::Handlers handlers;
  handlers.setup = [&] {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(gtk->view());
    g_signal_connect(content, "script-message-with-reply-received::bare",
                     G_CALLBACK(&reply_at_once), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           nullptr);
  };
  handlers.page_load = [&](std::string_view label) {
    gtk->eval(label, kBenchPage, qev::shell::Audience::any_page);
  };
  handlers.command = [&](qev::shell::Call call) {
    if (call.name != "bench_result") return qev::app::handle_command(app, call);
    std::cout << call.args_json << std::endl;
    call.responder->resolve("null");
    gtk->request_exit(0);
    return true;
  };
  auto config = qev::app::shell_config(qev::assets::embedded_assets());
  auto result = qev::shell::run(config, handlers, [&](qev::shell::Shell& shell) {
    gtk = static_cast<qev::shell::gtk::GtkShell*>(&shell);
    app->shell = &shell;
  });
  if (result.error) std::cerr << "ipc_bench: " << *result.error << "\n";
  return result.error ? 1 : result.status;
}
