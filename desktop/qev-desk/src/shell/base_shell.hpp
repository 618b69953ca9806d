#pragma once

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "shell/main_queue.hpp"
#include "shell/navigation_hold.hpp"
#include "shell/page/page_menus.hpp"
#include "shell/page/page_session.hpp"
#include "shell/page/page_trays.hpp"
#include "shell/page_recovery.hpp"
#include "shell/shell.hpp"
#include "shell/tray_controls.hpp"
#include "shell/window_controls.hpp"

namespace qev::shell {

// What both backends share although it needs no display: the window's state,
// the one page dialog, script delivery, navigation, the folder-picker wait and
// the way out. A backend supplies only the engine and window primitives below.
class BaseShell : public Shell {
 public:
  BaseShell(const Config& config, Handlers handlers, ScheduleDrain schedule);
  // Closes the queue: work posted from now on, or still waiting, never runs.
  ~BaseShell() override;

  bool has_webview(std::string_view label) override;
  void eval(std::string_view label, std::string script, Audience audience) override;
  void deliver_to_pages(std::string_view label, std::string key, std::string script,
                        Audience audience) override;
  void navigate(std::string_view label, std::string url) override;
  std::optional<std::string> pick_folder(std::string title) override;
  // Any thread but the main one: shows the folder picker as pick_folder does
  // and returns at once. The answer comes through the future, which is broken
  // when the application ends before the picker shows.
  std::future<std::optional<std::string>> ask_folder(std::string title);
  bool request_exit(int status) override;
  void bring_forward(std::string_view label) override;
  // The application's own menu bar: shown now unless a page's menu is, and
  // again whenever a page's menu goes.
  bool install_menu(const menu::MenuBar& menu) final;

  const Config& config() const { return config_; }
  const Handlers& handlers() const { return handlers_; }
  MainQueue& queue() { return *queue_; }
  // For work that may outlive the shell: the queue stays, closed, once the
  // shell is gone, so posting to it then does nothing.
  std::shared_ptr<MainQueue> shared_queue() const { return queue_; }
  int exit_status() const { return exit_status_; }
  bool loop_ended() const { return loop_ended_; }
  // The boot page the window opens with, and the scripts every page gets at
  // document start, in every frame, in the page's own world.
  std::string boot_page_url() const;
  std::vector<std::string_view> page_scripts() const;
  // The application's own page a crash loop ends on.
  std::string stopped_page_url() const;

  // Main thread, from the backend's engine and window events.
  void main_window_created();
  void main_window_close_requested();
  // Tells the core, lets the backend drop its window objects, then ends the loop.
  void main_window_destroyed(const std::function<void()>& release_window);
  enum class LoadEvent { started, committed, finished };
  void page_load_changed(LoadEvent event, std::string committed_url);
  // How the window's web content process ended: because the shell ended it
  // (the window closing), or abnormally (it crashed, was killed from outside,
  // or went over the memory limit). An abnormal end while the application
  // goes on loads what was showing again, as PageRecovery decides.
  enum class ProcessEnd { requested, abnormal };
  void web_process_ended(ProcessEnd how,
                         PageRecovery::Clock::time_point now = PageRecovery::Clock::now());
  // Ends the event loop once, with `status`.
  void end_loop(int status);
  // Main thread. The exit path request_exit posts, run here and now: the
  // pages hear "quit", an open dialog ends as cancelled, the window closes
  // and the loop ends.
  void exit_now(int status);
  // Main thread. What an earlier session's hosts left in the website data
  // (service workers, their caches, the HTTP cache) is cleared while the boot
  // page shows, and no other page may load before it is gone: until the
  // backend reports it cleared, a navigation anywhere but the application's
  // own pages is held. The backend hands its decision over; `decide` runs
  // once, with true when the data is gone, false when the window goes first.
  void stale_data_clearing_started();
  void stale_data_cleared();
  bool holds_navigation(std::string_view url, std::function<void(bool proceed)> decide);
  // Main thread. Whether the address showing now is one the permission list
  // admits. A page there may still have an opaque origin: what goes to
  // admitted pages only is checked again in the page, by its own origin.
  bool shows_admitted_page() const;

  // Main thread. The one page dialog: taken before a dialog shows, with the
  // way to end it as cancelled; given back when it is gone. False while
  // another is open.
  bool begin_dialog(std::function<void()> dismiss);
  void end_dialog();

  // The operations pages call on the window.
  virtual WindowControls& window_controls() = 0;
  // The tray icons pages make, and the window's store of them.
  virtual TrayControls& tray_controls() = 0;
  PageTrays& trays() { return trays_; }
  // What the standard folders are computed from on this platform.
  virtual paths::FolderEnvironment folder_environment() const = 0;

  // Main thread. The documents of the window's pages and what they hold.
  PageSession& session() { return session_; }
  // Main thread. The menus pages build, install and pop up.
  PageMenus& menus() { return menus_; }
  // Pops `menu` up over the web view, at a point in its coordinates or at the
  // pointer; `done` runs once the menu shows or, where showing it waits for
  // the user, once it has closed. False when it cannot show.
  struct MenuPoint {
    double x = 0, y = 0;
  };
  virtual bool popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                          std::function<void()> done) = 0;
  // A page's pop-up menu: only while the page handles the user's click or
  // key (`gesture`), and one at a time; OperationError otherwise. The
  // backend calls popup_closed() once the menu has gone.
  void pop_up_page_menu(const menu::Item& menu, std::optional<MenuPoint> at, bool gesture,
                        std::function<void()> done);
  void popup_closed() { popup_open_ = false; }

  // Main thread. Whether a sign-in challenge from this origin may have the
  // engine's own handling; a refused origin's is cancelled, so that no
  // native sign-in shows for it.
  bool admits_sign_in(std::string_view origin) const;

  // A page's relay announced its document (at document start, before any of
  // its calls): a new top document ends all others and what they held.
  void document_started(const std::string& document, bool top, std::string origin = {},
                        bool admitted = true);
  // A frame's relay saw its document go: what it held goes with it.
  void document_ended(std::string_view document);
  // Main thread. Whether native UI a page raises may show, and in whose voice
  // (see model::native_ui_voice); `asking` where the engine names the frame.
  std::optional<std::string> native_ui_voice(
      const std::optional<model::AskingFrame>& asking = std::nullopt) const;
  // Hands an event to the listeners of the window's top document.
  void emit_to_pages(ListenerKind kind, std::string_view event, std::string_view payload_json);
  // The backend saw the application gain or lose focus, the window shown or
  // hidden, or the theme change ("focus", "blur", "shown", "hidden", "theme";
  // "quit" the middle sends itself as the application starts to end).
  void application_event(std::string_view event, std::string_view payload_json = "null");
  // The backend saw the window come on screen or leave it (mapped, unmapped,
  // minimised, restored), or something that may have changed the theme. A
  // toolkit reports more than changes (an unmap as the window is minimised, a
  // theme renamed to another light one): pages hear "shown"/"hidden" and
  // "theme" only when what they tell changed. The first theme seen is where
  // changes count from.
  void visibility_seen(bool shown);
  void theme_seen(Theme theme);

 protected:
  bool is_main(std::string_view label) const { return label == config_.window.label; }

  // Engine and window primitives, main thread only, called only while the
  // main window exists.
  virtual void evaluate_now(const std::string& script) = 0;
  // Calls kEventDeliveryFunction with the delivery's arguments in the bridge
  // world of the top frame (see page_bridge.hpp).
  virtual void deliver_event_now(const EventDelivery& delivery) = 0;
  virtual void load_now(const std::string& url) = 0;
  // Loads the page showing now again, as the engine holds its address.
  virtual void reload_now() = 0;
  // Replaces the scripts every later top document of the window runs once it
  // is parsed, in the page's own world.
  virtual void set_document_end_scripts(const std::vector<std::string>& sources) = 0;
  virtual void close_window() = 0;
  // Closes the inspector and turns the engine's developer extras off again;
  // nothing when they are off.
  virtual void close_developer_tools() = 0;
  // Ends the platform's event loop.
  virtual void quit_loop() = 0;
  // Replaces the native menu bar with one built from `menu`; false when there
  // is no window to hold it.
  virtual bool show_menu_bar(const menu::MenuBar& menu) = 0;
  // Gives the Mac's windows or help role to the native menu of `submenu`
  // (within the menu bar when it is there); platforms without the roles keep
  // nothing.
  virtual void show_special_menu(SpecialMenu which, const menu::Item& submenu) = 0;
  // Shows the folder picker as the one page dialog; `done` runs exactly once
  // on the main thread, at once with nullopt when the picker cannot show.
  virtual void show_folder_picker(const std::string& title,
                                  std::function<void(std::optional<std::string>)> done) = 0;

 private:
  const Config& config_;
  Handlers handlers_;
  // Fixes each page's admission by its own origin before its scripts run.
  const std::string admission_script_;
  const std::shared_ptr<MainQueue> queue_;
  std::atomic<bool> window_open_{false};
  // The window is closing or the application ending: nothing is loaded again.
  bool ending_ = false;
  PageRecovery recovery_;
  std::string committed_url_;  // the page showing now, not one still loading
  // What deliver_to_pages asked, by key.
  struct Delivery {
    std::string script;
    Audience audience;
  };
  std::map<std::string, Delivery> deliveries_;
  // As every later page runs them.
  std::vector<std::string> delivery_scripts() const;
  // The engine may have begun the next page before a delivery was asked for
  // (it tells of a load only later), and that page then never runs it: what
  // was asked since the last page finished loading goes to the next one once
  // it has. A page that ran it already gets it twice, which hooks accept.
  std::set<std::string> asked_since_last_load_;
  // Main thread, while the window is open: runs `script` in the page showing
  // now, as `audience` allows.
  void evaluate_for(Audience audience, const std::string& script);
  void documents_ended();

  NavigationHold navigation_hold_;

  std::function<void()> dismiss_open_dialog_;
  // Before the session: its tray icons go before their store and folder.
  PageTrays trays_;
  PageSession session_;
  // After the session: goes first, so that menus the session releases as it
  // goes find no store to call back.
  PageMenus menus_;
  bool popup_open_ = false;
  bool loop_ended_ = false;
  int exit_status_ = 0;
  bool window_shown_ = false;
  std::optional<Theme> theme_;
};

}  // namespace qev::shell
