#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {
namespace {

constexpr char kPrintHandler[] = "qevPrint";

// In every frame, in the page's own world: window.print() asks the shell.
// Which frame asked is the engine's to say, never the message's.
constexpr char kPrintRelay[] = R"js((function () {
  "use strict";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var ask = handlers && handlers.qevPrint;
  if (!ask) return;
  var post = ask.postMessage.bind(ask);
  window.print = function print() {
    post(null).catch(function () {});
  };
})();)js";

void on_print_request(CocoaShell& shell, WKScriptMessage* message);

}  // namespace
}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_BEGIN

@interface QEVPrintRequests : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithShell:(qev::shell::cocoa::CocoaShell*)shell;
@end

@implementation QEVPrintRequests {
  qev::shell::cocoa::CocoaShell* _shell;
}
- (instancetype)initWithShell:(qev::shell::cocoa::CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:
                     (void (^)(id _Nullable reply, NSString* _Nullable errorMessage))replyHandler {
  qev::shell::cocoa::on_print_request(*_shell, message);
  replyHandler(nil, nil);
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

// Prints the whole page, as window.print() does in a browser, once the frame
// that asked may raise native UI.
void on_print_request(CocoaShell& shell, WKScriptMessage* message) {
  WKWebView* view = shell.view();
  if (!view || !shell.native_ui_voice(asking(message.frameInfo))) return;
  NSPrintOperation* operation = [view printOperationWithPrintInfo:[NSPrintInfo sharedPrintInfo]];
  operation.showsPrintPanel = YES;
  operation.showsProgressPanel = YES;
  // The operation's view comes without a size, and would print blank pages.
  operation.view.frame = view.bounds;
  show_page_dialog(shell, operation);
}

}  // namespace

void register_print_requests(CocoaShell& shell, WKUserContentController* content) {
  WKContentWorld* world = [WKContentWorld pageWorld];
  [content addScriptMessageHandlerWithReply:[[QEVPrintRequests alloc] initWithShell:&shell]
                               contentWorld:world
                                       name:to_ns(kPrintHandler)];
  [content
      addUserScript:[[WKUserScript alloc] initWithSource:to_ns(kPrintRelay)
                                           injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                        forMainFrameOnly:NO
                                          inContentWorld:world]];
}

void unregister_print_requests(WKUserContentController* content) {
  [content removeScriptMessageHandlerForName:to_ns(kPrintHandler)
                                contentWorld:[WKContentWorld pageWorld]];
}

}  // namespace qev::shell::cocoa
