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
}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_BEGIN

// The end of a print operation, which AppKit reports to a selector.
@interface QEVPrintEnd : NSObject
- (instancetype)initWithDone:(void (^)(void))done;
- (void)printOperationDidRun:(NSPrintOperation*)operation
                     success:(BOOL)success
                 contextInfo:(nullable void*)contextInfo;
@end

@implementation QEVPrintEnd {
  void (^_done)(void);
  // Itself, until the operation has ended: AppKit does not keep the object
  // it reports to.
  QEVPrintEnd* _held;
}
- (instancetype)initWithDone:(void (^)(void))done {
  if ((self = [super init])) {
    _done = done;
    _held = self;
  }
  return self;
}
- (void)printOperationDidRun:(NSPrintOperation*)operation
                     success:(BOOL)success
                 contextInfo:(nullable void*)contextInfo {
  void (^done)(void) = _done;
  _done = nil;
  // May end this object: nothing of it is used after.
  _held = nil;
  if (done) done();
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {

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

// The print panel, and the progress sheet after it, are ended as sheets;
// the operation then reports its end as for Cancel.
bool show_page_dialog(CocoaShell& shell, NSPrintOperation* operation) {
  NSWindow* window = shell.window();
  if (!window) return false;
  if (!shell.begin_dialog([window] {
        if (NSWindow* sheet = window.attachedSheet)
          [window endSheet:sheet returnCode:NSModalResponseCancel];
      }))
    return false;
  auto pending = std::make_shared<PendingDialog>(PendingDialog{shell, [](NSModalResponse) {}});
  QEVPrintEnd* end = [[QEVPrintEnd alloc] initWithDone:^{
    pending->finish_once(NSModalResponseOK);
  }];
  [operation runOperationModalForWindow:window
                               delegate:end
                         didRunSelector:@selector(printOperationDidRun:success:contextInfo:)
                            contextInfo:nullptr];
  return true;
}

}  // namespace qev::shell::cocoa
