#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <string>

#include "shell/main_queue.hpp"
#include "shell/shell.hpp"

namespace qev::shell::gtk {

// The Linux backend: one GTK window holding a menu bar and a WebKitGTK view.
class GtkShell final : public Shell {
 public:
  GtkShell(const Config& config, Handlers handlers);

  // Main thread. Creates the window and its web view and opens the boot page.
  void create_main_window();
  int exit_status() const { return exit_status_; }
  void end_loop(int status);

  bool has_webview(std::string_view label) override;
  void eval(std::string_view label, std::string script, Audience audience) override;
  void navigate(std::string_view label, std::string url) override;
  std::optional<std::string> pick_folder(std::string title) override;
  bool request_exit(int status) override;
  void move_window(std::string_view label, int x, int y) override;
  void unminimize(std::string_view label) override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  bool install_menu(const menu::MenuBar& menu) override;
  glass::AppKit* appkit(std::string_view label) override;

  const Config& config() const { return config_; }
  const Handlers& handlers() const { return handlers_; }
  MainQueue& queue() { return queue_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }

  // Main thread. The one page dialog: taken before a dialog shows, given back
  // when it is gone. `request_exit` destroys the open one first.
  bool begin_dialog(GtkWidget* dialog);
  void end_dialog();

 private:
  bool is_main(std::string_view label) const { return label == config_.window.label; }
  void destroy_main_window();
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);

  const Config& config_;
  Handlers handlers_;
  MainQueue queue_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accelerators_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::string committed_uri_;  // the page showing now, not one still loading
  GtkWidget* open_dialog_ = nullptr;
  std::atomic<bool> alive_{false};
  bool fullscreen_ = false;
  bool loop_ended_ = false;
  int exit_status_ = 0;
};

// Serves the embedded assets under the application's own scheme.
void register_schemes(GtkShell& shell, WebKitWebContext* context);
// The page command channel: page bridge, relay and message handler.
void register_channel(GtkShell& shell, WebKitUserContentManager* content);
// Builds the GTK menu bar from the core's menu model.
GtkWidget* build_menu_bar(GtkShell& shell, const menu::MenuBar& menu, GtkAccelGroup* accelerators);
// Shows `dialog` (built, not shown) as the one page dialog, without a loop of
// its own. `finish` runs exactly once, on the main thread: with the response
// the user gave, or with GTK_RESPONSE_CANCEL when the dialog goes away
// otherwise (the application ending). False, the dialog destroyed and
// `finish` never run, when another dialog is open.
bool show_page_dialog(GtkShell& shell, GtkWidget* dialog,
                      std::function<void(GtkWidget* dialog, int response)> finish);
// Runs a shell operation a page asked for (already admitted); answers through `responder`.
void run_operation(GtkShell& shell, const std::string& name, const std::string& args_json,
                   std::shared_ptr<Responder> responder);

}  // namespace qev::shell::gtk
