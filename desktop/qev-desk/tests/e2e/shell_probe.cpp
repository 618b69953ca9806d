// Runs the real Linux shell with the real embedded boot page, policy and
// permission list, but without the boot sequence, and reports what the page
// itself can observe: whether its hashed script ran, its nonce'd style applied,
// an injected inline script was blocked, and the page was marked as desktop.
// Prints the page's report as one JSON line and exits.

#include <iostream>
#include <mutex>

#include "app/page_scripts.hpp"
#include "model/assets.hpp"
#include "shell/shell.hpp"
#include "startup/shell_config.hpp"

namespace {

constexpr char kProbe[] = R"js((function () {
  if (window.__probeStarted || document.readyState !== "complete") return;
  window.__probeStarted = true;
  var violations = [];
  document.addEventListener("securitypolicyviolation", function (e) {
    violations.push(e.violatedDirective);
  });
  var injected = document.createElement("script");
  injected.textContent = "window.__injectedRan = true;";
  document.body.appendChild(injected);
  fetch("qev://localhost/no-such-asset.js").then(function (r) { return r.status; }, function () { return -1; })
  .then(function (missingStatus) {
    setTimeout(function () {
      window.qev.invoke("probe_result", {
        origin: location.origin,
        hooks: typeof window.__qevDeskReady + "/" + typeof window.__qevPreflight,
        injectedRan: window.__injectedRan === true,
        violations: violations,
        background: getComputedStyle(document.body).backgroundColor,
        montserrat: document.fonts.check("900 20px Montserrat"),
        storage: sessionStorage.getItem("qev-shell"),
        dataShell: document.documentElement.getAttribute("data-shell"),
        stage: document.getElementById("status").textContent,
        missingStatus: missingStatus
      });
    }, 900);
  });
})())js";

}  // namespace

int main() {
  std::shared_ptr<qev::shell::Shell> shell;
  std::mutex output;
  qev::shell::Handlers handlers;
  handlers.page_load = [&](std::string_view label) {
    shell->eval(label, std::string(qev::app::kInitScript), qev::shell::Audience::any_page);
    shell->eval(label, kProbe, qev::shell::Audience::any_page);
  };
  // Prints what the probe page reports and ends the run.
  struct ProbeResult : qev::shell::CommandHandler {
    std::shared_ptr<qev::shell::Shell>& shell;
    std::mutex& output;
    ProbeResult(std::shared_ptr<qev::shell::Shell>& shell, std::mutex& output)
        : shell(shell), output(output) {}
    bool handle(qev::shell::Call call) override {
      if (call.name != "probe_result") return false;
      {
        std::lock_guard lock(output);
        std::cout << call.args_json << std::endl;
      }
      call.responder->resolve("null");
      shell->request_exit(0);
      return true;
    }
  };
  handlers.command = std::make_shared<ProbeResult>(shell, output);
  auto config = qev::startup::shell_config(qev::assets::embedded_assets());
  // The probe's own command, granted like the application's.
  config.permissions.commands.push_back("probe_result");
  auto result = qev::shell::run(
      config, handlers, [&](std::shared_ptr<qev::shell::Shell> s) { shell = std::move(s); });
  if (result.error) {
    std::cerr << "shell_probe: " << *result.error << "\n";
    return 1;
  }
  return result.status;
}
