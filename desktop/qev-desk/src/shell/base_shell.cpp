/*
 * Holds the platform-independent part of the shell around the one main window. It tracks whether
 * the window is open, the last committed URL, registered page deliveries, the open dialog and
 * popup, and the exit state. Calls from other threads go through a MainQueue and check
 * window_open_ again when they run, because the window may be gone by then. Engine callbacks for
 * window creation, loads, web-process ends and documents update this state. Scripts meant for
 * admitted pages reach a page only when the committed URL passes the permission list, and they
 * carry an in-page admission test as well.
 */
#include "shell/base_shell.hpp"

#include <cstdlib>
#include <future>
#include <memory>

#include "core/startup_trace.hpp"
#include "model/content_policy.hpp"
#include "model/page_admission.hpp"
#include "model/permissions.hpp"
#include "shell/page_bridge.hpp"

namespace qev::shell {
namespace {

#if defined(__APPLE__)
constexpr menu::Platform kMenuPlatform = menu::Platform::mac;
#else
constexpr menu::Platform kMenuPlatform = menu::Platform::other;
#endif

constexpr std::string_view kStoppedPage = "stopped.html";

// The script, run only in a page whose own origin was admitted as it started.
std::string for_admitted_pages(const std::string& script) {
  // For script x this gives "if (<admission expression>) {\nx\n}", so the test is evaluated inside
  // the page at the moment the script runs.
  return "if (" + std::string(acl::kAdmittedPage) + ") {\n" + script + "\n}";
}

}  // namespace

// Tray and menu clicks become "tray" and "menu" page events. The menu bar and special menus are
// shown only while the window is open.
BaseShell::BaseShell(const Config& config, Handlers handlers, ScheduleDrain schedule)
    : config_(config),
      handlers_(std::move(handlers)),
      admission_script_(acl::page_admission_script(config.permissions, config.window.label)),
      queue_(std::make_shared<MainQueue>(schedule)),
      trays_(tray_icon_parent(&std::getenv),
             [this](const TrayClick& click) {
               emit_to_pages(ListenerKind::page_event, "tray", tray_click_json(click));
             }),
      menus_(session_.resources(),
             MenuOutlet{
                 [this](const menu::MenuBar& bar) { return window_open_ && show_menu_bar(bar); },
                 [this](SpecialMenu which, const menu::Item& submenu) {
                   if (window_open_) show_special_menu(which, submenu);
                 },
                 [this](std::string_view payload) {
                   emit_to_pages(ListenerKind::page_event, "menu", payload);
                 },
                 kMenuPlatform}) {}

// Work posted to the shared queue captures this, so the queue is closed as the shell goes.
BaseShell::~BaseShell() {
  queue_->close();
}

bool BaseShell::install_menu(const menu::MenuBar& menu) {
  if (!window_open_) return false;
  return menus_.set_application_menu(menu);
}

std::string BaseShell::boot_page_url() const {
  return std::string(model::kAppOrigin) + "/" + config_.window.page;
}

// The scripts go in this order: the admission script, then the configured init script, then the
// page bridge.
std::vector<std::string_view> BaseShell::page_scripts() const {
  return {admission_script_, config_.init_script, kPageBridge};
}

std::string BaseShell::stopped_page_url() const {
  return std::string(model::kAppOrigin) + "/" + std::string(kStoppedPage);
}

void BaseShell::main_window_created() {
  window_open_ = true;
  // Deliveries registered before the window existed are installed now as document-end scripts.
  if (!deliveries_.empty()) set_document_end_scripts(delivery_scripts());
}

void BaseShell::stale_data_clearing_started() {
  navigation_hold_.clearing_started();
}

void BaseShell::stale_data_cleared() {
  trace::startup_mark("stale website data cleared");
  navigation_hold_.cleared();
}

// navigation_hold_ decides whether this URL must wait, for example while stale website data is
// being cleared, and it takes over the decide callback.
bool BaseShell::holds_navigation(std::string_view url, std::function<void(bool proceed)> decide) {
  return navigation_hold_.holds(url, std::move(decide));
}

void BaseShell::main_window_close_requested() {
  ending_ = true;
  // The inspector goes before the window: the engine cannot end a window
  // whose inspector is still open.
  close_developer_tools();
  if (handlers_.window_event)
    handlers_.window_event(config_.window.label, WindowEvent::close_requested);
}

// The order matters. The session's documents end and the menus are restored before the core hears
// destroyed. The loop ends only after the window is released, with whatever exit status was set.
void BaseShell::main_window_destroyed(const std::function<void()>& release_window) {
  window_open_ = false;
  navigation_hold_.window_gone();
  session_.end_all();
  documents_ended();
  // Let the core stop what belongs to the window before anything else goes.
  if (handlers_.window_event) handlers_.window_event(config_.window.label, WindowEvent::destroyed);
  release_window();
  end_loop(exit_status_);
}

// A committed load only closes the developer tools and records its URL. Finished loads
// re-evaluate, in the new page, each delivery asked for since the last finished load, and
// std::exchange empties that set in the same step. Started and finished loads reach the page_load
// handler.
void BaseShell::page_load_changed(LoadEvent event, std::string committed_url) {
  if (trace::startup_tracing())
    trace::startup_mark(event == LoadEvent::started     ? "page load started"
                        : event == LoadEvent::committed ? "page load committed: " + committed_url
                                                        : std::string("page load finished"));
  if (event == LoadEvent::committed) {
    // Developer extras end with the page that turned them on.
    close_developer_tools();
    committed_url_ = std::move(committed_url);
    return;
  }
  if (event == LoadEvent::finished && window_open_)
    for (const std::string& key : std::exchange(asked_since_last_load_, {}))
      evaluate_for(deliveries_[key].audience, deliveries_[key].script);
  if (handlers_.page_load) handlers_.page_load(config_.window.label);
}

// A web-process end is ignored when it was requested, when the shell is ending, or when the window
// is closed. PageRecovery chooses from the time and from whether the stopped page was showing:
// reload, show the stopped page, or stop trying.
void BaseShell::web_process_ended(ProcessEnd how, PageRecovery::Clock::time_point now) {
  if (how == ProcessEnd::requested || ending_ || !window_open_) return;
  switch (recovery_.process_ended(now, committed_url_ == stopped_page_url())) {
    case PageRecovery::Step::reload:
      // Nothing committed yet: the window was still opening the boot page.
      if (committed_url_.empty())
        load_now(boot_page_url());
      else
        reload_now();
      break;
    case PageRecovery::Step::show_stopped_page:
      load_now(stopped_page_url());
      break;
    case PageRecovery::Step::nothing_more:
      break;
  }
}

void BaseShell::document_started(const std::string& document, bool top, std::string origin,
                                 bool admitted) {
  // A non-empty result from the session means documents ended, so the menus get the chance to be
  // restored.
  if (!session_.document_started(document, top, std::move(origin), admitted).empty())
    documents_ended();
}

void BaseShell::document_ended(std::string_view document) {
  if (session_.document_ended(document)) documents_ended();
}

std::optional<std::string> BaseShell::native_ui_voice(
    const std::optional<model::AskingFrame>& asking) const {
  // Gives nothing unless the committed page passes the permission list.
  if (!shows_admitted_page()) return std::nullopt;
  return model::native_ui_voice(config_.permissions, config_.window.label, session_.shown(),
                                asking);
}

void BaseShell::documents_ended() {
  menus_.restore_if_gone();
}

// Only listeners in top-level documents receive the event, and nothing is sent while the window is
// closed.
void BaseShell::emit_to_pages(ListenerKind kind, std::string_view event,
                              std::string_view payload_json) {
  if (!window_open_) return;
  for (const EventAudience& audience : session_.listeners().audience(kind, event))
    if (session_.is_top(audience.document))
      deliver_event_now(event_delivery(audience, event, payload_json));
}

void BaseShell::application_event(std::string_view event, std::string_view payload_json) {
  emit_to_pages(ListenerKind::app_event, event, payload_json);
}

void BaseShell::visibility_seen(bool shown) {
  // Repeated reports of the same visibility send no event.
  if (shown == window_shown_) return;
  window_shown_ = shown;
  application_event(shown ? "shown" : "hidden");
}

void BaseShell::theme_seen(Theme theme) {
  // The first theme seen is only recorded. An event goes out when a later theme differs, with a
  // JSON string as its payload.
  bool changed = theme_ && *theme_ != theme;
  theme_ = theme;
  if (changed) application_event("theme", theme == Theme::dark ? R"("dark")" : R"("light")");
}

// The menu is refused without a user gesture or while another popup is open. popup_open_ is reset
// if the platform cannot show the menu.
void BaseShell::pop_up_page_menu(const menu::Item& menu, std::optional<MenuPoint> at, bool gesture,
                                 std::function<void()> done) {
  if (!gesture)
    throw OperationError(
        "A menu pops up only while the page handles the user's click or key press");
  if (popup_open_) throw OperationError("Another menu is already open.");
  popup_open_ = true;
  if (!popup_menu(menu, at, std::move(done))) {
    popup_open_ = false;
    throw OperationError("The menu cannot show: the window is gone");
  }
}

bool BaseShell::admits_sign_in(std::string_view origin) const {
  return acl::admits_page(config_.permissions, config_.window.label, origin);
}

bool BaseShell::shows_admitted_page() const {
  return acl::admits_page(config_.permissions, config_.window.label, committed_url_);
}

// Only the first call counts, so a later status never replaces the one the loop ended with.
void BaseShell::end_loop(int status) {
  if (loop_ended_) return;
  loop_ended_ = true;
  exit_status_ = status;
  quit_loop();
}

// Only one dialog can be open at a time. A second begin is refused until end_dialog runs or
// exit_now dismisses the first.
bool BaseShell::begin_dialog(std::function<void()> dismiss) {
  if (dismiss_open_dialog_) return false;
  dismiss_open_dialog_ = std::move(dismiss);
  return true;
}

void BaseShell::end_dialog() {
  dismiss_open_dialog_ = nullptr;
}

bool BaseShell::has_webview(std::string_view label) {
  return is_main(label) && window_open_;
}

// Labels other than the main window's are ignored. The script is queued to the main thread and
// dropped if the window has closed by the time it runs.
void BaseShell::eval(std::string_view label, std::string script, Audience audience) {
  if (!is_main(label)) return;
  queue_->post([this, script = std::move(script), audience] {
    if (!window_open_) return;
    evaluate_for(audience, script);
  });
}

void BaseShell::deliver_to_pages(std::string_view label, std::string key, std::string script,
                                 Audience audience) {
  if (!is_main(label)) return;
  // The latest script for a key replaces the earlier one even while the window is closed, so it is
  // installed when the window opens. While the window is open, the script is installed for later
  // documents, marked for the next finished load, and evaluated in the current page.
  queue_->post([this, key = std::move(key), script = std::move(script), audience] {
    deliveries_[key] = {script, audience};
    if (!window_open_) return;
    set_document_end_scripts(delivery_scripts());
    asked_since_last_load_.insert(key);
    evaluate_for(audience, script);
  });
}

// An admitted-page script passes two gates: the committed URL must pass the list here, and the
// wrapping test must pass in the page.
void BaseShell::evaluate_for(Audience audience, const std::string& script) {
  if (audience == Audience::any_page) {
    evaluate_now(script);
    return;
  }
  // The address sorts out a refused page before the script reaches it; the
  // page's own origin decides in the page.
  if (shows_admitted_page()) evaluate_now(for_admitted_pages(script));
}

// Produces one script per delivery, each deferred to the page's load event and run at most once
// per document.
std::vector<std::string> BaseShell::delivery_scripts() const {
  std::vector<std::string> scripts;
  for (const auto& [key, delivery] : deliveries_) {
    // Pages get it once loaded, as the page showing now got it, after their
    // own load handlers.
    std::string on_load =
        "addEventListener(\"load\", function () { " + delivery.script + " }, {once: true});";
    scripts.push_back(delivery.audience == Audience::admitted_pages ? for_admitted_pages(on_load)
                                                                    : on_load);
  }
  return scripts;
}

void BaseShell::navigate(std::string_view label, std::string url) {
  if (!is_main(label)) return;
  queue_->post([this, url = std::move(url)] {
    if (window_open_) load_now(url);
  });
}

// Blocks the calling thread until the picker answers. On the main thread it returns nothing at
// once.
std::optional<std::string> BaseShell::pick_folder(std::string title) {
  // The picker shows on the main thread: waiting for it there would never end.
  if (queue_->on_main_thread()) return std::nullopt;
  try {
    return ask_folder(std::move(title)).get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the event loop ended before the picker could show
  }
}

std::future<std::optional<std::string>> BaseShell::ask_folder(std::string title) {
  // The promise is shared because the picker's callback has to set it after the queued lambda has
  // returned.
  auto chosen = std::make_shared<std::promise<std::optional<std::string>>>();
  auto answer = chosen->get_future();
  // Only the queued work holds the promise: work dropped unrun (the loop
  // ended) breaks it, which answers the wait.
  queue_->post([this, chosen = std::move(chosen), title = std::move(title)] {
    if (!window_open_) {
      chosen->set_value(std::nullopt);
      return;
    }
    show_folder_picker(
        title, [chosen](std::optional<std::string> path) { chosen->set_value(std::move(path)); });
  });
  return answer;
}

// Unminimize, show and focus run in that order on the main thread, and only while the window is
// open.
void BaseShell::bring_forward(std::string_view label) {
  if (!is_main(label)) return;
  queue_->post([this, label = std::string(label)] {
    if (!window_open_) return;
    unminimize(label);
    show(label);
    focus(label);
  });
}

bool BaseShell::request_exit(int status) {
  // The return value tells whether the queue accepted the work. The exit itself happens later, on
  // the main thread.
  return queue_->post([this, status] { exit_now(status); });
}

// Sends "quit" to app listeners, dismisses any open dialog, then closes the developer tools and
// the window; the window's destruction ends the loop through main_window_destroyed. With no window
// open, the loop ends directly.
void BaseShell::exit_now(int status) {
  if (loop_ended_) return;  // the status the loop ended with stands
  exit_status_ = status;
  ending_ = true;
  application_event("quit");
  // Ending the dialog answers it as cancelled and gives the slot back.
  if (auto dismiss = std::exchange(dismiss_open_dialog_, nullptr)) dismiss();
  if (window_open_) {
    close_developer_tools();
    close_window();
  } else {
    end_loop(exit_status_);
  }
}

}  // namespace qev::shell
