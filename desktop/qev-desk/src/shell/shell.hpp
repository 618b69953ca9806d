#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "model/assets.hpp"
#include "model/menu_model.hpp"
#include "model/permissions.hpp"
#include "model/window_definition.hpp"

namespace qev::shell {

// Answers one page call exactly once; later answers are dropped. Any thread.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(std::string result_json) = 0;
  virtual void reject(std::string message) = 0;  // sent to the page as a JSON string
};

struct Call {
  std::string name;
  std::string args_json;
  std::string webview_label;
  std::shared_ptr<Responder> responder;
};

enum class WindowEvent { close_requested, destroyed };

// The signals that end the application the way Quit does.
inline constexpr std::array kExitSignals{SIGTERM, SIGINT, SIGHUP};

// Who may receive a script: every page, or only a page whose own security
// origin the permission list admits, as for its calls (an opaque origin never
// is). Checked in the page that runs the script, as it runs, not when the
// script was asked for.
enum class Audience { any_page, admitted_pages };

// What the core asks of the running shell once the event loop runs.
class Shell {
 public:
  virtual ~Shell() = default;

  // Any thread. Whether the window with this label and its web view exist.
  virtual bool has_webview(std::string_view label) = 0;
  // Any thread. Queued to the main thread in the order asked; never waits.
  virtual void eval(std::string_view label, std::string script, Audience audience) = 0;
  // Any thread. Runs `script` in the page showing now, as eval does, and in
  // every page the window loads later once it has loaded (after its own load
  // handlers), each page checked against `audience` as it loads. A
  // later call with the same `key` replaces what the pages get. Queued with
  // eval, in the order asked.
  virtual void deliver_to_pages(std::string_view label, std::string key, std::string script,
                                Audience audience) = 0;
  virtual void navigate(std::string_view label, std::string url) = 0;
  // Worker threads only: shows the native folder picker on the main thread and
  // waits for the choice. nullopt when cancelled, when another dialog is
  // open, or when the application ends first.
  virtual std::optional<std::string> pick_folder(std::string title) = 0;
  // Any thread: closes an open dialog (answered as cancelled), destroys the
  // windows, then ends the event loop with `status`.
  // False when the request could not reach the event loop.
  virtual bool request_exit(int status) = 0;
  // Any thread: shows the window, restored and in front, as a later start of
  // the application asks.
  virtual void bring_forward(std::string_view label) = 0;

  // Main thread only.
  virtual void move_window(std::string_view label, int x, int y) = 0;
  virtual void unminimize(std::string_view label) = 0;
  virtual void show(std::string_view label) = 0;
  virtual void focus(std::string_view label) = 0;
  virtual bool install_menu(const menu::MenuBar& menu) = 0;
};

// The application's page commands, as the shell reaches them: every call the
// permission list grants as a command comes here.
class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  // Main thread: the thread calls are delivered on. Must not block. False:
  // not a command (the shell answers "Command {} not found").
  virtual bool handle(Call call) = 0;
};

struct Handlers {
  std::function<void()> setup;                                            // once, main thread
  std::function<void(std::string_view item_id)> menu_event;               // main thread
  std::function<void(std::string_view label, WindowEvent)> window_event;  // main thread
  std::function<void(std::string_view webview_label)> page_load;          // main thread
  std::shared_ptr<CommandHandler> command;
};

struct Config {
  model::WindowDefinition window;
  const std::vector<assets::EmbeddedAsset>* assets = nullptr;
  std::string policy;
  acl::PermissionList permissions;
  std::string init_script;
  std::string product_name, version, identifier;
  const unsigned char* window_icon_rgba = nullptr;  // 32 × 32
};

// Called first, before the application starts any thread: settles what the
// platform's libraries read once per process, for the application and for
// the helper processes that inherit its environment.
void prepare_process();

// A later start, about to ask the running copy of the application (the same
// `identifier`) to show its window: lets that copy take the focus, which
// a platform with cooperative activation otherwise refuses it.
void yield_focus_to_running_copy(std::string_view identifier);

// Creates the shell, gives `on_created` the shell's front (which the core may
// keep, and hand to threads, past the shell's own end), runs the event loop on
// the calling thread and returns the exit status.
// Returns an error text instead when the shell cannot start.
struct RunResult {
  int status = 0;
  std::optional<std::string> error;
};
RunResult run(const Config& config, Handlers handlers,
              const std::function<void(std::shared_ptr<Shell>)>& on_created);

}  // namespace qev::shell
