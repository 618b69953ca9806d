#pragma once

#include <map>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qev::testing {

// Records what the core asks of the shell.
class FakeShell : public shell::Shell {
 public:
  bool main_exists = true;
  std::vector<std::string> evals;          // "label|script"
  std::vector<shell::Audience> audiences;  // one per eval
  std::vector<std::string> navigations;
  int menus_installed = 0;
  std::vector<int> exit_requests;  // the status of each request_exit
  struct Delivery {
    std::string script;
    shell::Audience audience;
  };
  std::map<std::string, Delivery> deliveries;  // by key, as every later page gets them

  bool has_webview(std::string_view label) override { return main_exists && label == "main"; }
  void eval(std::string_view label, std::string script, shell::Audience audience) override {
    evals.push_back(std::string(label) + "|" + script);
    audiences.push_back(audience);
  }
  // The page showing now gets it as an eval.
  void deliver_to_pages(std::string_view label, std::string key, std::string script,
                        shell::Audience audience) override {
    deliveries[key] = {script, audience};
    eval(label, std::move(script), audience);
  }
  void navigate(std::string_view, std::string url) override { navigations.push_back(url); }
  std::optional<std::string> pick_folder(std::string) override { return std::nullopt; }
  bool request_exit(int status) override {
    exit_requests.push_back(status);
    return true;
  }
  void move_window(std::string_view, int, int) override {}
  void unminimize(std::string_view) override {}
  void show(std::string_view) override {}
  void focus(std::string_view) override {}
  void bring_forward(std::string_view) override {}
  bool install_menu(const menu::MenuBar&) override {
    ++menus_installed;
    return true;
  }
};

}  // namespace qev::testing
