#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/base_shell.hpp"

namespace qev::testing {

// Polls `done` until it holds, for at most five seconds.
template <class Check>
bool wait_until(Check done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Keeps what operations answered: results as JSON, refusals as "refused: …".
struct RecordedAnswers : shell::Responder {
  std::vector<std::string> got;
  void resolve(std::string result) override { got.push_back(result); }
  void reject(std::string message) override { got.push_back("refused: " + message); }
};

// The window as the operations see it, recording what they ask.
class FakeWindow : public shell::WindowControls {
 public:
  bool window_exists = true;
  bool dialog_busy = false;
  std::vector<shell::MessageBox> boxes;
  std::function<void(shell::MessageBoxAnswer)> answer_box;
  std::function<void(std::optional<std::string>)> answer_file;

  std::vector<shell::Monitor> screens{
      {"left", {0, 0}, {1920, 1080}, {0, 24}, {1920, 1056}, 2},
      {"right", {1920, 0}, {1280, 1024}, {1920, 0}, {1280, 1024}, 1}};
  int devtools_toggles = 0;
  // What the window says of itself: each settable, so that a test can tell
  // an operation that reads the right flag from one that reads another.
  struct Flags {
    bool focused = true, maximized = false, minimized = false, fullscreen = false, visible = true,
         enabled = true, decorated = true, closable = true, maximizable = true, minimizable = true,
         resizable = true, always_on_top = false;
  } flags;
  shell::Theme shown_theme = shell::Theme::dark;

  bool exists() override { return window_exists; }
  std::string engine_version() override { return "FakeKit 1.0"; }
  std::string title() override { return "KELVO Desk"; }
  shell::Theme theme() override { return shown_theme; }
  shell::WindowPosition inner_position() override { return {80, 76}; }
  shell::WindowSize inner_size() override { return {1440, 900.5}; }
  shell::WindowPosition outer_position() override { return {80, 48}; }
  shell::WindowSize outer_size() override { return {1440, 928.5}; }
  double scale_factor() override { return 2; }
  std::optional<shell::Monitor> current_monitor() override { return screens.front(); }
  std::optional<shell::Monitor> primary_monitor() override { return screens.front(); }
  std::vector<shell::Monitor> monitors() override { return screens; }
  shell::WindowPosition cursor_position() override { return {100.5, 200}; }
  bool focused() override { return flags.focused; }
  bool maximized() override { return flags.maximized; }
  bool minimized() override { return flags.minimized; }
  bool fullscreen() override { return flags.fullscreen; }
  bool visible() override { return flags.visible; }
  bool enabled() override { return flags.enabled; }
  bool decorated() override { return flags.decorated; }
  bool closable() override { return flags.closable; }
  bool maximizable() override { return flags.maximizable; }
  bool minimizable() override { return flags.minimizable; }
  bool resizable() override { return flags.resizable; }
  bool always_on_top() override { return flags.always_on_top; }
  void start_dragging() override {}
  void toggle_maximize() override {}
  shell::WindowPosition webview_position() override { return {0, 28}; }
  shell::WindowSize webview_size() override { return {1440, 872.5}; }
  void toggle_devtools() override { ++devtools_toggles; }
  bool message_box(const shell::MessageBox& box,
                   std::function<void(shell::MessageBoxAnswer)> done) override {
    if (dialog_busy) return false;
    boxes.push_back(box);
    answer_box = std::move(done);
    return true;
  }
  bool file_dialog(shell::FileDialogKind, const std::string&,
                   std::function<void(std::optional<std::string>)> done) override {
    if (dialog_busy) return false;
    answer_file = std::move(done);
    return true;
  }
};

// Tray icons as the backend is asked to show them, in the order made; each
// stays listed after it is taken off the screen.
class FakeTrays : public shell::TrayControls {
 public:
  struct Icon {
    shell::TrayLook look;
    bool on_screen = true;
    std::function<void(shell::TrayButton)> click;
  };
  std::vector<std::shared_ptr<Icon>> icons;
  bool no_tray_place = false;
  std::optional<std::string> refuse;  // the error the next show gives

  std::unique_ptr<shell::NativeTray> create(
      const shell::TrayLook& look, shell::TrayIconFolder&,
      std::function<void(shell::TrayButton)> clicked) override {
    if (no_tray_place) return nullptr;
    auto icon = std::make_shared<Icon>(Icon{{}, true, std::move(clicked)});
    auto native = std::make_unique<Native>(*this, icon);
    native->show(look);
    icons.push_back(icon);
    return native;
  }

 private:
  struct Native : shell::NativeTray {
    Native(FakeTrays& trays, std::shared_ptr<Icon> icon) : trays(trays), icon(std::move(icon)) {}
    ~Native() override { icon->on_screen = false; }
    void show(const shell::TrayLook& look) override {
      if (auto error = std::exchange(trays.refuse, std::nullopt))
        throw shell::OperationError(*error);
      icon->look = look;
    }
    FakeTrays& trays;
    std::shared_ptr<Icon> icon;
  };
};

// The shared middle over a backend that records the primitives it is asked
// for. Its queue drains only when the test says so, on the test's thread.
class FakeBackend : public shell::BaseShell {
 public:
  FakeBackend(const shell::Config& config, shell::Handlers handlers)
      : BaseShell(config, std::move(handlers), &count_drain) {}

  std::vector<std::string> log;                   // primitives in the order asked
  std::vector<std::string> document_end_scripts;  // as the engine holds them now
  std::vector<menu::MenuBar> bars;                // menu bars shown, in order
  FakeWindow window;
  FakeTrays native_trays;
  std::function<void(std::optional<std::string>)> answer_picker;
  bool hold_popups = false;  // pop-up menus stay open until the test closes them
  int developer_tools_closed = 0;
  static inline int drains_scheduled = 0;

  void drain() { shell::MainQueue::drain(&queue()); }
  // The events delivered to the pages, each as "<document> <detail>".
  std::vector<std::string> events() const {
    std::vector<std::string> delivered;
    for (const auto& line : log)
      if (line.starts_with("event ")) delivered.push_back(line.substr(6));
    return delivered;
  }

  void move_window(std::string_view, int, int) override {}
  void unminimize(std::string_view) override {}
  void show(std::string_view) override {}
  void focus(std::string_view) override {}
  bool popup_menu(const menu::Item& menu, std::optional<MenuPoint> at,
                  std::function<void()> done) override {
    std::string where = at ? " at " + std::to_string(int(at->x)) + "," + std::to_string(int(at->y))
                           : " at the pointer";
    log.push_back("popup " + std::to_string(menu.items.size()) + " items" + where);
    done();
    if (!hold_popups) popup_closed();
    return true;
  }
  shell::WindowControls& window_controls() override { return window; }
  shell::TrayControls& tray_controls() override { return native_trays; }
  paths::FolderEnvironment folder_environment() const override {
    return {paths::Platform::mac, "/Users/producer", "show.example.desk",
            [](std::string_view name) -> std::optional<std::string> {
              if (name == "TMPDIR") return "/var/folders/xy/T/";
              return std::nullopt;
            },
            nullptr};
  }

 private:
  static void count_drain(shell::MainQueue&) { ++drains_scheduled; }
  void evaluate_now(const std::string& script) override { log.push_back("eval " + script); }
  void deliver_event_now(const shell::EventDelivery& delivery) override {
    log.push_back("event " + delivery.document + " " + delivery.detail);
  }
  void load_now(const std::string& url) override { log.push_back("load " + url); }
  void reload_now() override { log.push_back("reload"); }
  void set_document_end_scripts(const std::vector<std::string>& sources) override {
    document_end_scripts = sources;
  }
  void close_window() override {
    log.push_back("close");
    main_window_destroyed([this] { log.push_back("release"); });
  }
  void close_developer_tools() override { ++developer_tools_closed; }
  void quit_loop() override { log.push_back("quit"); }
  bool show_menu_bar(const menu::MenuBar& bar) override {
    std::string text = "menu bar";
    for (const auto& submenu : bar) text += " " + submenu.label;
    log.push_back(text);
    bars.push_back(bar);
    return true;
  }
  void show_special_menu(shell::SpecialMenu which, const menu::Item& submenu) override {
    log.push_back(std::string(which == shell::SpecialMenu::windows ? "windows " : "help ") +
                  submenu.label);
  }
  void show_folder_picker(const std::string& title,
                          std::function<void(std::optional<std::string>)> done) override {
    log.push_back("picker " + title);
    answer_picker = std::move(done);
  }
};

}  // namespace qev::testing
