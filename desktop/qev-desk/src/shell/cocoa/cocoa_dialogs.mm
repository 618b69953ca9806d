#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {
namespace {

struct PendingDialog {
  CocoaShell& shell;
  std::function<void(NSModalResponse)> finish;
  bool finished = false;

  void finish_once(NSModalResponse response) {
    if (std::exchange(finished, true)) return;
    finish(response);
    shell.end_dialog();
  }
};

// The completion handler of the sheet, whichever way it ends.
void (^sheet_done(std::shared_ptr<PendingDialog> pending))(NSModalResponse) {
  return ^(NSModalResponse response) {
    pending->finish_once(response);
  };
}

}  // namespace

bool show_page_dialog(CocoaShell& shell, NSAlert* alert,
                      std::function<void(NSModalResponse response)> finish) {
  NSWindow* window = shell.window();
  if (!window || !shell.begin_dialog(alert.window)) return false;
  auto pending = std::make_shared<PendingDialog>(PendingDialog{shell, std::move(finish)});
  [alert beginSheetModalForWindow:window completionHandler:sheet_done(pending)];
  return true;
}

bool show_page_dialog(CocoaShell& shell, NSSavePanel* panel,
                      std::function<void(NSModalResponse response)> finish) {
  NSWindow* window = shell.window();
  if (!window || !shell.begin_dialog(panel)) return false;
  auto pending = std::make_shared<PendingDialog>(PendingDialog{shell, std::move(finish)});
  [panel beginSheetModalForWindow:window completionHandler:sheet_done(pending)];
  return true;
}

bool CocoaShell::begin_dialog(NSWindow* sheet) {
  if (open_dialog_) return false;
  open_dialog_ = sheet;
  return true;
}

void CocoaShell::end_dialog() {
  open_dialog_ = nil;
}

}  // namespace qev::shell::cocoa
