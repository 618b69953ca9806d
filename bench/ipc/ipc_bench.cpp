// Page command round trip against the engine's bare script-message round trip,
// both measured by the same page in the same run: 5,000 sequential calls (by
// default) of
// qev.invoke("update_job_status") through the real shell, the real permission
// check and the real dispatcher, and 5,000 postMessage round trips to a
// script-message handler that replies at once.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/app_context.hpp"
#include "app/commands.hpp"
#include "model/assets.hpp"
#include "startup/shell_config.hpp"
#include "update/job.hpp"

namespace {

// The engine's clock is coarse (1 ms), so calls are timed in batches of two
// hundred and each batch gives one per-call figure, to 5 µs: a round trip is
// about 300 µs, and with batches of fifty the 20 µs steps alone moved the
// ratio by 7 %. Batches of the two kinds take turns, so that a change in the
// machine's pace falls on both alike.
constexpr char kBenchPage[] = R"js((function (rounds) {
  if (window.__benchStarted || document.readyState !== "complete") return;
  window.__benchStarted = true;
  const perBatch = 200;
  const stats = (samples) => {
    samples.sort((a, b) => a - b);
    return { median: samples[Math.floor(samples.length / 2)], p99: samples[Math.floor(samples.length * 0.99)] };
  };
  const batch = async (call) => {
    const t = performance.now();
    for (let i = 0; i < perBatch; i++) await call(i);
    return (performance.now() - t) / perBatch;
  };
  const command = () => window.qev.invoke("update_job_status");
  const bare = (i) => window.webkit.messageHandlers.bare.postMessage(i);
  (async () => {
    for (let i = 0; i < Math.min(500, rounds * 20); i++) { await command(); await bare(i); }
    const samples = { command: [], bare: [] };
    for (let r = 0; r < rounds; r++) {
      samples.command.push(await batch(command));
      samples.bare.push(await batch(bare));
    }
    const result = { command: stats(samples.command), bare: stats(samples.bare) };
    window.webkit.messageHandlers.benchResult.postMessage(JSON.stringify(result));
  })();
}))js";

// The figures leave through a handler of their own: a page command the
// permission list does not grant never reaches the application.
void print_result_and_quit(WebKitUserContentManager*, WebKitJavascriptResult* message,
                           gpointer shell) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  std::cout << text << std::endl;
  g_free(text);
  static_cast<qev::shell::Shell*>(shell)->request_exit(0);
}

// The window's web view, wherever the shell placed it.
void find_web_view(GtkWidget* widget, gpointer found) {
  auto** view = static_cast<WebKitWebView**>(found);
  if (*view) return;
  if (WEBKIT_IS_WEB_VIEW(widget))
    *view = WEBKIT_WEB_VIEW(widget);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_forall(GTK_CONTAINER(widget), &find_web_view, found);
}

WebKitWebView* main_web_view() {
  WebKitWebView* view = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* window = windows; window; window = window->next)
    find_web_view(GTK_WIDGET(window->data), &view);
  g_list_free(windows);
  return view;
}

gboolean reply_at_once(WebKitUserContentManager*, JSCValue* message,
                       WebKitScriptMessageReply* reply, gpointer) {
  webkit_script_message_reply_return_value(reply, message);
  return TRUE;
}

}  // namespace

// ipc_bench [ROUNDS]: ROUNDS batches of each kind (default 25).
int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
  std::string bench_page = std::string(kBenchPage) + "(" + std::to_string(rounds) + ")";
  auto app = std::make_shared<qev::app::App>();
  app->records.manage(std::make_shared<qev::update::UpdateState>());
  qev::shell::Handlers handlers;
  handlers.setup = [&] {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(main_web_view());
    g_signal_connect(content, "script-message-with-reply-received::bare",
                     G_CALLBACK(&reply_at_once), nullptr);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           nullptr);
    g_signal_connect(content, "script-message-received::benchResult",
                     G_CALLBACK(&print_result_and_quit), app->shell.get());
    webkit_user_content_manager_register_script_message_handler(content, "benchResult");
  };
  handlers.page_load = [&](std::string_view label) {
    app->shell->eval(label, bench_page, qev::shell::Audience::any_page);
  };
  handlers.command = std::make_shared<qev::app::Commands>(app);
  auto config = qev::startup::shell_config(qev::assets::embedded_assets());
  auto result = qev::shell::run(
      config, handlers, [&](std::shared_ptr<qev::shell::Shell> shell) { app->shell = shell; });
  if (result.error) std::cerr << "ipc_bench: " << *result.error << "\n";
  return result.error ? 1 : result.status;
}
