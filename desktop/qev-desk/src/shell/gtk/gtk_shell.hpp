#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/base_shell.hpp"
#include "shell/gtk/gtk_motion.hpp"

namespace qev::shell::gtk {

class GtkShell;

// Has GLib's main loop drain the queue.
void schedule_drain(MainQueue& queue);

// The operations' view of the GTK window.
class GtkWindowControls final : public WindowControls {
 public:
  explicit GtkWindowControls(GtkShell& shell) : shell_(shell) {}

  bool exists() override;
  std::string engine_version() override;
  std::string title() override;
  Theme theme() override;
  WindowPosition inner_position() override;
  WindowSize inner_size() override;
  WindowPosition outer_position() override;
  WindowSize outer_size() override;
  double scale_factor() override;
  std::optional<Monitor> current_monitor() override;
  std::optional<Monitor> primary_monitor() override;
  std::vector<Monitor> monitors() override;
  WindowPosition cursor_position() override;
  bool focused() override;
  bool maximized() override;
  bool minimized() override;
  bool fullscreen() override;
  bool visible() override;
  bool enabled() override;
  bool decorated() override;
  bool closable() override;
  bool maximizable() override;
  bool minimizable() override;
  bool resizable() override;
  bool always_on_top() override;
  void start_dragging() override;
  void toggle_maximize() override;
  WindowPosition webview_position() override;
  WindowSize webview_size() override;
  void toggle_devtools() override;
  bool message_box(const MessageBox& box, std::function<void(MessageBoxAnswer)> done) override;
  bool file_dialog(FileDialogKind kind, const std::string& title,
                   std::function<void(std::optional<std::string> path)> done) override;

 private:
  GtkShell& shell_;
};

// Tray icons as application indicators (libayatana-appindicator), shown
// where a session bus and a panel take them.
class GtkTrayControls final : public TrayControls {
 public:
  explicit GtkTrayControls(GtkShell& shell) : shell_(shell) {}
  std::unique_ptr<NativeTray> create(const TrayLook& look, TrayIconFolder& own_folder,
                                     std::function<void(TrayButton)> clicked) override;

 private:
  GtkShell& shell_;
  std::optional<bool> has_session_bus_;
};

// The Linux backend: one GTK window holding a menu bar and a WebKitGTK view.
class GtkShell final : public BaseShell {
 public:
  GtkShell(const Config& config, Handlers handlers);

  // Main thread. Creates the window and its web view and opens the boot page.
  void create_main_window();

  void move_window(std::string_view label, int x, int y) override;
  void unminimize(std::string_view label) override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  bool popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                  std::function<void()> done) override;
  WindowControls& window_controls() override { return controls_; }
  TrayControls& tray_controls() override { return tray_controls_; }
  paths::FolderEnvironment folder_environment() const override;

  GtkWindow* window() const { return window_ ? GTK_WINDOW(window_) : nullptr; }
  WebKitWebView* view() const { return view_; }
  bool fullscreen() const { return fullscreen_; }
  bool minimized() const { return minimized_; }
  bool above() const { return above_; }
  GtkAccelGroup* accelerators() const { return accelerators_; }

 private:
  void evaluate_now(const std::string& script) override;
  void deliver_event_now(const EventDelivery& delivery) override;
  void load_now(const std::string& url) override;
  void reload_now() override;
  void set_document_end_scripts(const std::vector<std::string>& sources) override;
  void close_window() override;
  void close_developer_tools() override;
  void quit_loop() override;
  bool show_menu_bar(const menu::MenuBar& menu) override;
  void show_special_menu(SpecialMenu which, const menu::Item& submenu) override;
  void show_folder_picker(const std::string& title,
                          std::function<void(std::optional<std::string>)> done) override;

  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_active(GObject*, GParamSpec*, gpointer self);
  static gboolean on_map_changed(GtkWidget*, GdkEvent* event, gpointer self);
  static void on_theme(GObject*, GParamSpec*, gpointer self);
  // The parts of create_main_window, in order.
  void create_window();
  void create_web_view();
  void connect_signals();
  // The boot page, while an earlier session's website data is cleared.
  void start_first_load();
  // The application events: focus, visibility and theme.
  void watch_application();
  void stop_watching_application();
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                  gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self);
  static void on_stale_data_cleared(GObject* manager, GAsyncResult* result, gpointer self);

  GtkWindowControls controls_{*this};
  GtkTrayControls tray_controls_{*this};
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menubar_ = nullptr;
  GtkAccelGroup* accelerators_ = nullptr;
  WebKitWebView* view_ = nullptr;
  struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
  };
  // The document-end scripts now in the view's content manager, to remove them.
  std::vector<std::unique_ptr<WebKitUserScript, UserScriptUnref>> document_end_scripts_;
  bool fullscreen_ = false;
  bool minimized_ = false;
  bool above_ = false;
  bool mapped_ = false;
  // The screen's settings outlive the window: their handlers go with it.
  GtkSettings* settings_ = nullptr;
  std::unique_ptr<DesktopMotion> motion_;
};

// Serves the embedded assets under the application's own scheme.
void register_schemes(GtkShell& shell, WebKitWebContext* context);
// The page command channel: page bridge, relay and message handler.
void register_channel(GtkShell& shell, WebKitUserContentManager* content);
// Builds the GTK menu bar from the core's menu model.
GtkWidget* build_menu_bar(GtkShell& shell, const menu::MenuBar& menu, GtkAccelGroup* accelerators);
// A GTK menu of a page menu's items, clicks and shortcuts as in the menu bar.
GtkWidget* build_page_menu(GtkShell& shell, const menu::Item& menu);
// Pops a menu of `menu`'s items up over the web view; false without one.
bool popup_menu(GtkShell& shell, const menu::Item& menu, std::optional<BaseShell::MenuPoint> at);
// Shows `dialog` (built, not shown) as the one page dialog, without a loop of
// its own. `finish` runs exactly once, on the main thread: with the response
// the user gave, or with GTK_RESPONSE_CANCEL when the dialog goes away
// otherwise (the application ending). False, the dialog destroyed and
// `finish` never run, when another dialog is open.
bool show_page_dialog(GtkShell& shell, GtkWidget* dialog,
                      std::function<void(GtkWidget* dialog, int response)> finish);
// The pages' own alert, confirm and prompt go through the page dialogs.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer shell);
// Printing: for admitted pages only, with the print dialog as the one page dialog.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer shell);

}  // namespace qev::shell::gtk
