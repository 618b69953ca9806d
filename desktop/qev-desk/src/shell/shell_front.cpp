/*
 * Forwards each Shell call to the BaseShell under a shared lock, so calls from many threads run
 * together. close() takes the lock exclusively, waits for those calls to finish, then clears the
 * pointer. reach runs a call only while the pointer is set; ask returns the given closed answer
 * otherwise. pick_folder gets a future under the lock but waits on it after releasing the lock, so
 * close() is not held up by an open picker.
 */
#include "shell/shell_front.hpp"

#include <mutex>

namespace qev::shell {

template <class Use>
void ShellFront::reach(Use use) {
  std::shared_lock hold(mutex_);
  if (shell_) use(*shell_);
}

template <class Answer, class Use>
Answer ShellFront::ask(Use use, Answer closed) {
  std::shared_lock hold(mutex_);
  if (!shell_) return closed;
  return use(*shell_);
}

void ShellFront::close() {
  // The exclusive lock waits until every call in progress has left its shared lock before the
  // pointer is cleared.
  std::unique_lock hold(mutex_);
  shell_ = nullptr;
}

bool ShellFront::has_webview(std::string_view label) {
  return ask([&](BaseShell& shell) { return shell.has_webview(label); }, false);
}

void ShellFront::eval(std::string_view label, std::string script, Audience audience) {
  reach([&](BaseShell& shell) { shell.eval(label, std::move(script), audience); });
}

void ShellFront::deliver_to_pages(std::string_view label, std::string key, std::string script,
                                  Audience audience) {
  reach([&](BaseShell& shell) {
    shell.deliver_to_pages(label, std::move(key), std::move(script), audience);
  });
}

void ShellFront::navigate(std::string_view label, std::string url) {
  reach([&](BaseShell& shell) { shell.navigate(label, std::move(url)); });
}

std::optional<std::string> ShellFront::pick_folder(std::string title) {
  using Answer = std::optional<std::future<std::optional<std::string>>>;
  Answer asked = ask(
      [&](BaseShell& shell) -> Answer {
        // The picker shows on the main thread: waiting for it there would never end.
        if (shell.queue().on_main_thread()) return std::nullopt;
        return shell.ask_folder(std::move(title));
      },
      Answer());
  // Empty when the shell was already closed, or when the caller is the main thread.
  if (!asked) return std::nullopt;
  // Waits outside the lock; a promise dropped without a value makes get() throw future_error.
  try {
    return asked->get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the application ended before the picker could show
  }
}

bool ShellFront::request_exit(int status) {
  return ask([&](BaseShell& shell) { return shell.request_exit(status); }, false);
}

void ShellFront::bring_forward(std::string_view label) {
  reach([&](BaseShell& shell) { shell.bring_forward(label); });
}

void ShellFront::move_window(std::string_view label, int x, int y) {
  reach([&](BaseShell& shell) { shell.move_window(label, x, y); });
}

void ShellFront::unminimize(std::string_view label) {
  reach([&](BaseShell& shell) { shell.unminimize(label); });
}

void ShellFront::show(std::string_view label) {
  reach([&](BaseShell& shell) { shell.show(label); });
}

void ShellFront::focus(std::string_view label) {
  reach([&](BaseShell& shell) { shell.focus(label); });
}

bool ShellFront::install_menu(const menu::MenuBar& menu) {
  return ask([&](BaseShell& shell) { return shell.install_menu(menu); }, false);
}

}  // namespace qev::shell
