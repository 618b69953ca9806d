#pragma once

#include <memory>
#include <shared_mutex>

#include "shell/base_shell.hpp"

namespace qev::shell {

// What the application keeps of the shell. Any thread may hold it for as long
// as it likes, the shell's own life aside: calls reach the shell while it
// exists, and once it has gone they do nothing and answer as a closed window
// would (no web view, no exit request delivered, no folder).
class ShellFront final : public Shell {
 public:
  explicit ShellFront(BaseShell& shell) : shell_(&shell) {}

  // Main thread, before the shell goes: later calls do nothing. A call under
  // way on another thread finishes first; one waiting for the folder picker
  // waits without holding the shell.
  void close();

  bool has_webview(std::string_view label) override;
  void eval(std::string_view label, std::string script, Audience audience) override;
  void deliver_to_pages(std::string_view label, std::string key, std::string script,
                        Audience audience) override;
  void navigate(std::string_view label, std::string url) override;
  std::optional<std::string> pick_folder(std::string title) override;
  bool request_exit(int status) override;
  void bring_forward(std::string_view label) override;
  void move_window(std::string_view label, int x, int y) override;
  void unminimize(std::string_view label) override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  bool install_menu(const menu::MenuBar& menu) override;

 private:
  // Runs `use` on the shell while it is there.
  template <class Use>
  void reach(Use use);
  // Asks `use` of the shell while it is there; `closed` once it has gone.
  template <class Answer, class Use>
  Answer ask(Use use, Answer closed);

  std::shared_mutex mutex_;
  BaseShell* shell_;
};

// Holds a front open onto `shell` for as long as it lives. Made right after
// the shell, it closes the front before the shell goes, on every way out.
class OpenFront {
 public:
  explicit OpenFront(BaseShell& shell) : front_(std::make_shared<ShellFront>(shell)) {}
  ~OpenFront() { front_->close(); }
  OpenFront(const OpenFront&) = delete;
  OpenFront& operator=(const OpenFront&) = delete;

  std::shared_ptr<Shell> front() const { return front_; }

 private:
  const std::shared_ptr<ShellFront> front_;
};

}  // namespace qev::shell
