/*
 * Runs the desk on Linux. run initialises GTK, builds a GtkShell and its front, hooks the exit
 * signals, then create_main_window builds the window and a WebKitGTK view with the scheme, page
 * scripts and command channel, connects the signals and starts the boot page before gtk_main runs.
 * Static on_* callbacks get the shell back from their user-data pointer and turn GTK and WebKit
 * events into BaseShell calls: load steps, visibility, theme, navigation and response policy. The
 * *_now methods and window operations carry the core's requests to the view and window. window_
 * and view_ are cleared once the window is destroyed, and the label-taking operations and
 * close_developer_tools check them first.
 */
#include "shell/gtk/gtk_shell.hpp"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <unistd.h>

#include "core/exit_cleanup.hpp"
#include "core/startup_trace.hpp"
#include "model/permissions.hpp"
#include "model/web_policy.hpp"
#include "shell/gtk/gtk_settings.hpp"
#include "shell/page_bridge.hpp"
#include "shell/shell_front.hpp"

namespace qev::shell::gtk {

// BaseShell gets schedule_drain as the way its queue is drained; no window exists until
// create_main_window runs.
GtkShell::GtkShell(const Config& config, Handlers handlers)
    : BaseShell(config, std::move(handlers), &schedule_drain) {}

// The order matters: connect_signals needs both window_ and view_, and main_window_created is
// reported before the boot page starts loading, so its load events come after it.
void GtkShell::create_main_window() {
  create_window();
  trace::startup_mark("window created");
  create_web_view();
  trace::startup_mark("web view created");
  connect_signals();
  main_window_created();
  start_first_load();
  // A window configured hidden is still fully built and loading; show(label) can show it later.
  if (config().window.visible) gtk_widget_show_all(window_);
  // Focus goes to the web view so keystrokes reach the page rather than the window.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  trace::startup_mark("window shown");
}

void GtkShell::create_window() {
  const auto& def = config().window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), def.title.c_str());
  // The default size is only the starting size; the minimum is a geometry hint that the window
  // manager enforces.
  gtk_window_set_default_size(GTK_WINDOW(window_), def.width, def.height);
  GdkGeometry hints{};
  hints.min_width = def.min_width;
  hints.min_height = def.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), def.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), def.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window_), def.closable);
  gtk_window_move(GTK_WINDOW(window_), def.x, def.y);
  // The icon is read as 32 by 32 RGBA pixels, 8 bits per channel, rows of 128 bytes (32 pixels
  // times 4); the pixbuf borrows the bytes with no destroy function, so they must stay alive while
  // the window uses its icon.
  if (const unsigned char* icon = config().window_icon_rgba) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                                 nullptr, nullptr);
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    g_object_unref(pixbuf);
  }
  if (def.transparent) {
    // The screen returns no RGBA visual where it has none; the window then keeps its default
    // visual but is still made app-paintable.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
      gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }

  // The window is transparent; give the menu bar the page's own colours so it
  // reads on every desktop.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "menubar { background-color: #000b1c; color: #f4f7ff; }", -1,
                                  nullptr);
  // The provider goes on the whole screen at application priority, so it styles every menubar
  // there; the screen holds its own reference, which is why unref leaves it installed.
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window_), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  // The same group is handed to build_menu_bar, so menu shortcuts act in this window.
  accelerators_ = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);
  // The menu bar is packed at the start of this box and the web view at its end, so a bar added
  // later still sits above the view.
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
}

void GtkShell::create_web_view() {
  const auto& def = config().window;
  // The view takes its own reference to the context, so the unref after its creation leaves the
  // view as owner; schemes and the download handler are attached before anything loads.
  WebKitWebContext* context = new_web_context(config());
  register_schemes(*this, context);
  g_signal_connect(context, "download-started", G_CALLBACK(&GtkShell::on_download_started), this);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // These scripts go into every frame at document start, before any of the page's own scripts; the
  // manager keeps its own reference, so each is released once added.
  for (std::string_view source : page_scripts()) {
    WebKitUserScript* script =
        webkit_user_script_new(std::string(source).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The channel is registered on the same content manager before the view exists, so the first
  // page already has it.
  register_channel(*this, content);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  apply_view_settings(webkit_web_view_get_settings(view_));
  // motion_ is tied to the view's GTK settings and is released in stop_watching_application.
  motion_ = std::make_unique<DesktopMotion>(gtk_widget_get_settings(GTK_WIDGET(view_)), view_);
  model::UnitRgba background = model::unit_rgba(def.background);
  // GdkRGBA fields are filled in the order red, green, blue, alpha from the converted configured
  // colour.
  GdkRGBA rgba{background.red, background.green, background.blue, background.alpha};
  webkit_web_view_set_background_color(view_, &rgba);
  // Expand and fill let the view take all the space the menu bar leaves.
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
}

void GtkShell::connect_signals() {
  // delete-event is the close request and may be followed by destroy; destroy is the window
  // actually going.
  g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShell::on_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::on_delete), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkShell::on_state), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&GtkShell::on_web_process_terminated), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(&on_script_dialog), this);
  g_signal_connect(view_, "print", G_CALLBACK(&on_print), this);
  g_signal_connect(view_, "authenticate", G_CALLBACK(&GtkShell::on_authenticate), this);
  // The application events are connected last, once window and view both exist.
  watch_application();
}

void GtkShell::start_first_load() {
  // Nothing an earlier session's hosts left behind (service workers, their
  // caches, the HTTP cache) may answer for the desk: it goes while the boot
  // page, which needs none of it, loads and shows. Cookies and local storage
  // stay.
  stale_data_clearing_started();
  // The clearing is asynchronous and the boot page does not wait for it; a timespan of 0 removes
  // the data whatever its age, and on_stale_data_cleared reports the end.
  webkit_website_data_manager_clear(
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view_)),
      WebKitWebsiteDataTypes(WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS |
                             WEBKIT_WEBSITE_DATA_DOM_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE |
                             WEBKIT_WEBSITE_DATA_MEMORY_CACHE),
      0, nullptr, &GtkShell::on_stale_data_cleared, this);
  webkit_web_view_load_uri(view_, boot_page_url().c_str());
}

void GtkShell::on_stale_data_cleared(GObject* manager, GAsyncResult* result, gpointer self) {
  // No error is collected, so stale_data_cleared is reported whether or not the clearing
  // succeeded.
  webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, nullptr);
  static_cast<GtkShell*>(self)->stale_data_cleared();
}

void GtkShell::watch_application() {
  g_signal_connect(window_, "notify::is-active", G_CALLBACK(&GtkShell::on_active), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(&GtkShell::on_map_changed), this);
  g_signal_connect(window_, "unmap-event", G_CALLBACK(&GtkShell::on_map_changed), this);
  // Kept so stop_watching_application disconnects from the very object these handlers were put on.
  settings_ = gtk_widget_get_settings(window_);
  g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(&GtkShell::on_theme), this);
  g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                   G_CALLBACK(&GtkShell::on_theme), this);
  // The notify handlers fire only on later changes, so the current theme is reported once here.
  theme_seen(controls_.theme());
}

// Runs from on_destroy: it drops every handler whose data is this shell, since the settings object
// survives the window, and releases motion_ while the view still exists.
void GtkShell::stop_watching_application() {
  g_signal_handlers_disconnect_by_func(window_, gpointer(&GtkShell::on_active), this);
  g_signal_handlers_disconnect_by_func(window_, gpointer(&GtkShell::on_map_changed), this);
  g_signal_handlers_disconnect_by_func(settings_, gpointer(&GtkShell::on_theme), this);
  settings_ = nullptr;
  motion_.reset();
}

void GtkShell::on_active(GObject*, GParamSpec*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->application_event(gtk_window_is_active(shell->window()) ? "focus" : "blur");
}

// A window manager unmaps a window it minimises, and maps it again before it
// says it is restored: shown means mapped and not minimised.
gboolean GtkShell::on_map_changed(GtkWidget*, GdkEvent* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  // Map and unmap share this handler, told apart by the event type. Example: on minimise, unmap
  // sets mapped_ false and the state event sets minimized_ true; on restore, the map arrives while
  // minimized_ is still true, so the page stays hidden until on_state clears it.
  shell->mapped_ = event->type == GDK_MAP;
  shell->visibility_seen(shell->mapped_ && !shell->minimized_);
  // FALSE lets other handlers and GTK's default handling run too.
  return FALSE;
}

void GtkShell::on_theme(GObject*, GParamSpec*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->theme_seen(shell->controls_.theme());
}

void GtkShell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  shell->stop_watching_application();
  // The clearing of window_ and view_ is handed to main_window_destroyed, which decides when it
  // runs; after it, the operations that check them do nothing.
  shell->main_window_destroyed([shell] {
    shell->window_ = nullptr;
    shell->view_ = nullptr;
  });
}

gboolean GtkShell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkShell*>(self)->main_window_close_requested();
  // FALSE lets GTK go on to destroy the window unless another handler stops it, which leads to
  // on_destroy.
  return FALSE;
}

gboolean GtkShell::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  // Each flag is taken from the whole new state, not only what changed, so after every event they
  // match the window.
  shell->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  shell->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  shell->above_ = event->new_window_state & GDK_WINDOW_STATE_ABOVE;
  shell->visibility_seen(shell->mapped_ && !shell->minimized_);
  return FALSE;
}

void GtkShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      shell->page_load_changed(LoadEvent::started, {});
      break;
    case WEBKIT_LOAD_COMMITTED: {
      // The URI is read at commit, after any redirects, which is why REDIRECTED needs no step; a
      // null URI is sent as an empty string.
      const char* uri = webkit_web_view_get_uri(view);
      shell->page_load_changed(LoadEvent::committed, uri ? uri : "");
      break;
    }
    case WEBKIT_LOAD_FINISHED:
      shell->page_load_changed(LoadEvent::finished, {});
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
  }
}

// Ended by the API is the shell's own doing, as the window closes.
void GtkShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  // Only a termination requested through the API, as close_window does, counts as requested; every
  // other reason is abnormal.
  static_cast<GtkShell*>(self)->web_process_ended(reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API
                                                      ? ProcessEnd::requested
                                                      : ProcessEnd::abnormal);
}

// Local files and script URLs never load in the window; responses the view
// cannot show, and attachments, would become downloads.
gboolean GtkShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A null URI skips the top-level rule and reaches holds_navigation as an empty string.
    if (uri && !model::allows_top_level(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // The extra reference keeps the decision alive if the core answers after this handler returns;
    // the callback uses or ignores it and drops that reference, while an unheld decision drops it
    // here and FALSE leaves it to WebKit's default.
    g_object_ref(decision);
    bool held = static_cast<GtkShell*>(self)->holds_navigation(uri ? uri : "", [decision](bool go) {
      if (go)
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      g_object_unref(decision);
    });
    if (!held) g_object_unref(decision);
    return held;
  }
  // Other decision types, such as new-window actions, keep WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  // shows_response gets whether the view supports the MIME type and the Content-Disposition value,
  // empty when there is none; FALSE lets the view show it, otherwise it is ignored so nothing
  // becomes a download.
  if (model::shows_response(
          webkit_response_policy_decision_is_mime_type_supported(response_decision),
          disposition ? disposition : ""))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// A sign-in challenge of a refused origin, in a frame or at the top, is
// cancelled before the engine can show its sign-in form over the desk; an
// admitted origin keeps the engine's own form.
gboolean GtkShell::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                   gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  // The origin comes as a new reference and may be null; then empty protocol and host and port 0
  // form the text, and the reference is dropped once read.
  WebKitSecurityOrigin* asking = webkit_authentication_request_get_security_origin(request);
  const char* protocol = asking ? webkit_security_origin_get_protocol(asking) : nullptr;
  const char* host = asking ? webkit_security_origin_get_host(asking) : nullptr;
  std::string origin = acl::origin_text(protocol ? protocol : "", host ? host : "",
                                        asking ? webkit_security_origin_get_port(asking) : 0);
  if (asking) webkit_security_origin_unref(asking);
  // FALSE leaves an admitted origin's challenge to the engine; cancelling and returning TRUE stops
  // any further handling.
  if (shell->admits_sign_in(origin)) return FALSE;
  webkit_authentication_request_cancel(request);
  return TRUE;
}

// Whatever still starts a download (a download link, a blob) is cancelled
// before it has a file to write to.
void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // The download is cancelled at once; should decide-destination still be emitted, this handler
  // cancels again and returns TRUE so no destination is chosen. The unary plus turns the
  // capture-free lambda into a plain function pointer for G_CALLBACK.
  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) -> gboolean {
                     webkit_download_cancel(d);
                     return TRUE;
                   }),
                   nullptr);
  webkit_download_cancel(download);
}

void GtkShell::evaluate_now(const std::string& script) {
  // The script runs in the page's main world with no callback or cancellable, so its result and
  // any error are discarded.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
}

void GtkShell::deliver_event_now(const EventDelivery& delivery) {
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "document", "s", delivery.document.c_str());
  g_variant_dict_insert(&arguments, "detail", "s", delivery.detail.c_str());
  // The engine borrows the arguments and leaves a floating reference as it
  // found it: taken here and dropped after the call, or every event leaks it.
  GVariant* values = g_variant_ref_sink(g_variant_dict_end(&arguments));
  // The function runs in the bridge's script world with the dictionary's document and detail
  // entries as its arguments; here too the result is discarded.
  webkit_web_view_call_async_javascript_function(view_, kEventDeliveryFunction, -1, values,
                                                 std::string(kBridgeWorld).c_str(), nullptr,
                                                 nullptr, nullptr, nullptr);
  g_variant_unref(values);
}

void GtkShell::load_now(const std::string& url) {
  webkit_web_view_load_uri(view_, url.c_str());
}

void GtkShell::reload_now() {
  webkit_web_view_reload(view_);
}

void GtkShell::set_document_end_scripts(const std::vector<std::string>& sources) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
  // Removing the scripts kept from the last call makes each call replace the set rather than add
  // to it; clear then releases each through UserScriptUnref.
  for (const auto& script : document_end_scripts_)
    webkit_user_content_manager_remove_script(content, script.get());
  document_end_scripts_.clear();
  for (const std::string& source : sources) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    // The reference from webkit_user_script_new is kept in the vector rather than released; these
    // scripts run in the top frame only, from the next load on.
    document_end_scripts_.emplace_back(script);
  }
}

// The web content process ends with the window, also while a page script
// keeps it busy.
void GtkShell::close_window() {
  // Ending the web process first means a busy page script cannot hold up the close;
  // on_web_process_terminated then reports it as requested.
  webkit_web_view_terminate_web_process(view_);
  gtk_widget_destroy(window_);
}

void GtkShell::close_developer_tools() {
  // view_ is null once the window is destroyed; when developer extras are already off there is no
  // inspector to close.
  if (!view_) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  if (!webkit_settings_get_enable_developer_extras(settings)) return;
  webkit_web_inspector_close(webkit_web_view_get_inspector(view_));
  // Turning extras off also keeps the inspector from being opened again until they are re-enabled.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
}

void GtkShell::quit_loop() {
  // Ending gtk_main returns control to run, which closes the queue and returns the exit status.
  gtk_main_quit();
}

void GtkShell::show_folder_picker(const std::string& title,
                                  std::function<void(std::optional<std::string>)> done) {
  // The dialog's parent is window(), which is null once the window is gone.
  GtkWidget* picker = gtk_file_chooser_dialog_new(
      title.c_str(), window(), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Cancel",
      GTK_RESPONSE_CANCEL, "_Select", GTK_RESPONSE_ACCEPT, nullptr);
  bool shown = show_page_dialog(*this, picker, [done](GtkWidget* dialog, int response) {
    std::optional<std::string> path;
    // Only ACCEPT with a filename gives a path; cancel and every other response give nullopt. The
    // filename is copied into the string before it is freed.
    if (response == GTK_RESPONSE_ACCEPT) {
      if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        path = file;
        g_free(file);
      }
    }
    done(std::move(path));
  });
  // When another dialog is open show_page_dialog runs nothing, so done is answered here and is
  // called exactly once either way.
  if (!shown) done(std::nullopt);
}

void GtkShell::move_window(std::string_view label, int x, int y) {
  // Only the main window's label acts; other labels, and calls after destruction, are ignored.
  if (is_main(label) && window_) gtk_window_move(GTK_WINDOW(window_), x, y);
}

void GtkShell::unminimize(std::string_view label) {
  if (is_main(label) && window_) gtk_window_deiconify(GTK_WINDOW(window_));
}

void GtkShell::show(std::string_view label) {
  // show_all also shows the menu bar and the web view inside the window.
  if (is_main(label) && window_) gtk_widget_show_all(window_);
}

void GtkShell::focus(std::string_view label) {
  // present raises the window and gives it focus.
  if (is_main(label) && window_) gtk_window_present(GTK_WINDOW(window_));
}

bool GtkShell::show_menu_bar(const menu::MenuBar& menu) {
  if (!window_) return false;
  // The new bar is built before the old one is destroyed, so a failed build keeps the current bar;
  // pack_start puts it above the view.
  GtkWidget* bar = build_menu_bar(*this, menu::with_application_quit(menu, menu::Platform::other),
                                  accelerators_);
  if (!bar) return false;
  if (menubar_) gtk_widget_destroy(menubar_);
  menubar_ = bar;
  gtk_box_pack_start(GTK_BOX(box_), menubar_, FALSE, FALSE, 0);
  gtk_widget_show_all(menubar_);
  return true;
}

// GTK has no windows or help menus of the Mac's kind: the core keeps the
// choice, and nothing shows it.
void GtkShell::show_special_menu(SpecialMenu, const menu::Item&) {}

// Showing waits for nobody: the call is answered once the menu is up.
bool GtkShell::popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                          std::function<void()> done) {
  // When no menu comes up, done is not called and false is returned; otherwise done runs right
  // away, before any item is chosen.
  if (!gtk::popup_menu(*this, menu, at)) return false;
  done();
  return true;
}

RunResult run(const Config& config, Handlers handlers,
              const std::function<void(std::shared_ptr<Shell>)>& on_created) {
  // Without a usable display the run ends with status 1 and a message naming DISPLAY, empty when
  // the variable is unset.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return {1, std::string("cannot open display: ") + (display ? display : "")};
  }
  trace::startup_mark("toolkit initialised");
  // A lost X connection (the server gone, or the window killed by another
  // client) cannot return to the event loop, and GDK's own handler leaves with
  // _exit. End the way every other exit does first. Protocol errors stay with
  // GDK: its handler is what makes its error traps work, and an untrapped
  // error leaves through exit() or abort(), which the exit clean-up and the
  // crash handlers already cover.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    // The handler never returns: it runs the application's exit clean-up, then leaves with _exit.
    // The unary plus makes the lambda a function pointer.
    XSetIOErrorHandler(+[](Display*) -> int {
      g_printerr("KELVO Desk lost its connection to the display\n");
      proc::end_of_application();
      _exit(1);
    });
  }
  // The shell lives on run's stack; every handler given its address, including signals, the scheme
  // and the Unix signal sources, relies on it living until gtk_main returns.
  GtkShell shell(config, std::move(handlers));
  OpenFront front(shell);
  // on_created receives the front before the main window exists.
  on_created(front.front());
  for (int signal : kExitSignals) {
    g_unix_signal_add(
        signal,
        +[](gpointer data) -> gboolean {
          static_cast<GtkShell*>(data)->request_exit(0);
          // G_SOURCE_CONTINUE keeps the source, so a repeated signal calls request_exit(0) again.
          return G_SOURCE_CONTINUE;
        },
        &shell);
  }
  shell.create_main_window();
  // setup is optional and runs after the window is built but before the event loop starts.
  if (shell.handlers().setup) shell.handlers().setup();
  trace::startup_mark("setup done; event loop starts");
  gtk_main();
  // Closing the queue once the loop is over means nothing queued later is drained.
  shell.queue().close();
  return {shell.exit_status(), std::nullopt};
}

}  // namespace qev::shell::gtk

namespace qev::shell {
// The platform-neutral entry point only forwards to the GTK run.
RunResult run(const Config& config, Handlers handlers,
              const std::function<void(std::shared_ptr<Shell>)>& on_created) {
  return gtk::run(config, std::move(handlers), on_created);
}
}  // namespace qev::shell
