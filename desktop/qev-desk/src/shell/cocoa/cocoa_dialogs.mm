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
  if (!window) return false;
  NSWindow* sheet = alert.window;
  if (!shell.begin_dialog(
          [window, sheet] { [window endSheet:sheet returnCode:NSModalResponseCancel]; }))
    return false;
  auto pending = std::make_shared<PendingDialog>(PendingDialog{shell, std::move(finish)});
  [alert beginSheetModalForWindow:window completionHandler:sheet_done(pending)];
  return true;
}

// Panels are ended the way their own Cancel button ends them, which runs
// their completion handler.
bool show_page_dialog(CocoaShell& shell, NSSavePanel* panel,
                      std::function<void(NSModalResponse response)> finish) {
  NSWindow* window = shell.window();
  if (!window || !shell.begin_dialog([panel] { [panel cancel:nil]; })) return false;
  auto pending = std::make_shared<PendingDialog>(PendingDialog{shell, std::move(finish)});
  [panel beginSheetModalForWindow:window completionHandler:sheet_done(pending)];
  return true;
}

}  // namespace qev::shell::cocoa
