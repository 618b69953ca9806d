#include "model/content_policy.hpp"
#include "shell/asset_service.hpp"
#include "shell/cocoa/cocoa_shell.hpp"

using qev::shell::cocoa::CocoaShell;

namespace qev::shell::cocoa {
namespace {
void on_request(CocoaShell& shell, id<WKURLSchemeTask> task);
}  // namespace
}  // namespace qev::shell::cocoa

NS_ASSUME_NONNULL_BEGIN

@interface QEVSchemeHandler : NSObject <WKURLSchemeHandler>
- (instancetype)initWithShell:(CocoaShell*)shell;
@end

@implementation QEVSchemeHandler {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
  qev::shell::cocoa::on_request(*_shell, urlSchemeTask);
}
// Every answer is finished inside startURLSchemeTask: nothing is left to stop.
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

void finish(id<WKURLSchemeTask> task, const assets::Response& answer) {
  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  fields[@"Content-Type"] = to_ns(answer.mime);
  fields[@"Content-Length"] = to_ns(std::to_string(answer.body.size()));
  for (const auto& [name, value] : answer.headers) fields[to_ns(name)] = to_ns(value);
  NSURL* url = task.request.URL;
  if (!url) url = [NSURL URLWithString:to_ns(model::kAppOrigin)];
  NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:url
                                                            statusCode:answer.status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:fields];
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:answer.body.data() length:answer.body.size()]];
  [task didFinish];
}

// The URL's path as it was written, like the engine's own request path.
std::string request_path(NSURL* _Nullable url) {
  if (!url) return {};
  NSURLComponents* parts = [NSURLComponents componentsWithURL:url resolvingAgainstBaseURL:NO];
  return to_std(parts.percentEncodedPath);
}

void on_request(CocoaShell& shell, id<WKURLSchemeTask> task) {
  finish(task, serve_asset(shell.config(), request_path(task.request.URL)));
}

}  // namespace

void register_schemes(CocoaShell& shell, WKWebViewConfiguration* configuration) {
  [configuration setURLSchemeHandler:[[QEVSchemeHandler alloc] initWithShell:&shell]
                        forURLScheme:to_ns(model::kAppScheme)];
}

}  // namespace qev::shell::cocoa
