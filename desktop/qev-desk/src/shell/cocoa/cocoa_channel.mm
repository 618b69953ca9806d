#include "model/page_call.hpp"
#include "model/permissions.hpp"
#include "shell/cocoa/cocoa_shell.hpp"
#include "shell/drop_guard.hpp"
#include "shell/page_bridge.hpp"
#include "shell/page_channel.hpp"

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

// The engine's reply block for one script message.
class ScriptReply final : public Delivery {
 public:
  explicit ScriptReply(Reply reply) : reply_(reply) {}
  void deliver(const std::string& answer_text) override { reply_(to_ns(answer_text), nil); }

 private:
  Reply reply_;
};

WKContentWorld* bridge_world() {
  return [WKContentWorld worldWithName:to_ns(kBridgeWorld)];
}

// The relay posts one text; anything else (a number, an object, an oversized
// text) is refused before it is copied.
std::optional<model::PageCall> read_call(id body) {
  if (![body isKindOfClass:[NSString class]]) return std::nullopt;
  NSString* text = body;
  if (text.length > model::kMaxCallBytes) return std::nullopt;
  return model::read_page_call(to_std(text));
}

// Main thread. The engine's record of the calling frame names the origin and
// whether the frame is the top one, never the message body; the document's
// name is the relay's own.
void on_call(CocoaShell& shell, WKScriptMessage* message, Reply reply) {
  auto responder =
      std::make_shared<PageReply>(shell.shared_queue(), std::make_shared<ScriptReply>(reply));
  WKFrameInfo* frame = message.frameInfo;
  WKSecurityOrigin* origin = frame.securityOrigin;
  std::optional<model::PageCall> call = read_call(message.body);
  if (call) call->top = frame.isMainFrame;
  route_call(
      shell, std::move(call),
      acl::origin_text(to_std(origin.protocol), to_std(origin.host), static_cast<int>(origin.port)),
      std::move(responder));
}

}  // namespace

void register_channel(CocoaShell& shell, WKUserContentController* content) {
  WKContentWorld* world = bridge_world();
  [content addScriptMessageHandlerWithReply:[[QEVChannel alloc] initWithShell:&shell]
                               contentWorld:world
                                       name:to_ns(kBridgeHandler)];
  for (std::string_view source : {kBridgeRelay, kDropGuard}) {
    WKUserScript* script =
        [[WKUserScript alloc] initWithSource:to_ns(source)
                               injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                            forMainFrameOnly:NO
                              inContentWorld:world];
    [content addUserScript:script];
  }
}

void unregister_channel(WKUserContentController* content) {
  [content removeScriptMessageHandlerForName:to_ns(kBridgeHandler) contentWorld:bridge_world()];
}

}  // namespace qev::shell::cocoa
