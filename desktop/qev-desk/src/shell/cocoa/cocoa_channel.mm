#include <atomic>

#include "shell/cocoa/cocoa_shell.hpp"
#include "shell/page_bridge.hpp"
#include "model/page_call.hpp"

using qev::shell::cocoa::CocoaShell;

namespace qev::shell::cocoa {
namespace {
using Reply = void (^)(id _Nullable reply, NSString* _Nullable error);
void on_call(CocoaShell& shell, WKScriptMessage* message, Reply reply);
}  // namespace
}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_BEGIN

@interface QEVChannel : NSObject <WKScriptMessageHandlerWithReply>
- (instancetype)initWithShell:(CocoaShell*)shell;
@end

@implementation QEVChannel {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:
                     (void (^)(id _Nullable reply, NSString* _Nullable errorMessage))replyHandler {
  qev::shell::cocoa::on_call(*_shell, message, replyHandler);
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

// Answers one page call exactly once: at once on the main thread, through the
// main queue from any other. A call whose responder goes away unanswered is
// rejected rather than left pending in the page.
class ReplyResponder final : public Responder {
 public:
  ReplyResponder(CocoaShell& shell, Reply reply) : shell_(shell), reply_(reply) {}
  ~ReplyResponder() override {
    if (!answered_) reject("The call ended without an answer.");
    // The last owner may be a worker: let the main thread drop the engine's block.
    if (shell_.queue().on_main_thread()) return;
    Reply reply = reply_;
    reply_ = nil;
    shell_.queue().post([reply] { (void)reply; });
  }

  void resolve(std::string result_json) override { answer(app::result_answer(result_json)); }
  void reject(std::string message) override { answer(app::rejection_answer(message)); }

 private:
  void answer(std::string text) {
    if (answered_.exchange(true)) return;
    if (shell_.queue().on_main_thread()) {
      reply_(to_ns(text), nil);
      return;
    }
    // The queued work holds the block: this responder may be gone by then.
    shell_.queue().post([reply = reply_, text = std::move(text)] { reply(to_ns(text), nil); });
  }

  CocoaShell& shell_;
  Reply reply_;
  std::atomic<bool> answered_{false};
};

WKContentWorld* bridge_world() {
  return [WKContentWorld worldWithName:to_ns(kBridgeWorld)];
}

// The relay posts one JSON text; anything else (a number, an object, an
// oversized text) is refused before it is copied.
std::optional<app::PageCall> read_call(id body) {
  if (![body isKindOfClass:[NSString class]]) return std::nullopt;
  NSString* text = body;
  if (text.length > app::kMaxCallBytes) return std::nullopt;
  return app::read_page_call(to_std(text));
}

// Main thread.
void on_call(CocoaShell& shell, WKScriptMessage* message, Reply reply) {
  auto responder = std::make_shared<ReplyResponder>(shell, reply);
  auto call = read_call(message.body);
  if (!call) {
    responder->reject("Invalid call");
    return;
  }
  // The engine's record of the calling frame decides, never the message body.
  WKSecurityOrigin* origin = message.frameInfo.securityOrigin;
  call->origin =
      acl::origin_text(to_std(origin.protocol), to_std(origin.host), static_cast<int>(origin.port));
  // The content controller belongs to the main window's web view alone.
  const std::string& label = shell.config().window.label;
  if (auto refusal = acl::refusal(shell.config().permissions, label, call->origin, call->name)) {
    responder->reject(*refusal);
    return;
  }
  if (acl::is_operation(call->name)) {
    run_operation(shell, call->name, call->args, responder);
    return;
  }
  const auto& handler = shell.handlers().command;
  if (!handler || !handler(Call{call->name, call->args, label, responder}))
    responder->reject("Command " + call->name + " not found");
}

}  // namespace

void register_channel(CocoaShell& shell, WKUserContentController* content) {
  WKContentWorld* world = bridge_world();
  [content addScriptMessageHandlerWithReply:[[QEVChannel alloc] initWithShell:&shell]
                               contentWorld:world
                                       name:to_ns(kBridgeHandler)];
  WKUserScript* relay =
      [[WKUserScript alloc] initWithSource:to_ns(kBridgeRelay)
                             injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                          forMainFrameOnly:NO
                            inContentWorld:world];
  [content addUserScript:relay];
}

void unregister_channel(WKUserContentController* content) {
  [content removeScriptMessageHandlerForName:to_ns(kBridgeHandler) contentWorld:bridge_world()];
}

}  // namespace qev::shell::cocoa
