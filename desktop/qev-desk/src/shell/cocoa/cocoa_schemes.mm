#include "shell/cocoa/cocoa_shell.hpp"
#include "model/content_policy.hpp"

using qev::shell::cocoa::CocoaShell;

namespace qev::shell::cocoa {
namespace {
void serve_asset(CocoaShell& shell, id<WKURLSchemeTask> task);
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
  qev::shell::cocoa::serve_asset(*_shell, urlSchemeTask);
}
// Every answer is finished inside startURLSchemeTask: nothing is left to stop.
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask {
}
@end

NS_ASSUME_NONNULL_END

namespace qev::shell::cocoa {
namespace {

void finish(id<WKURLSchemeTask> task, int status, const std::string& mime, const std::string& body,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  fields[@"Content-Type"] = to_ns(mime);
  fields[@"Content-Length"] = to_ns(std::to_string(body.size()));
  for (const auto& [name, value] : headers) fields[to_ns(name)] = to_ns(value);
  NSURL* url = task.request.URL;
  if (!url) url = [NSURL URLWithString:to_ns(app::kAppOrigin)];
  NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:url
                                                            statusCode:status
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:fields];
  [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:body.data() length:body.size()]];
  [task didFinish];
}

// The URL's path as it was written, like the engine's own request path.
std::string request_path(NSURL* _Nullable url) {
  if (!url) return {};
  NSURLComponents* parts = [NSURLComponents componentsWithURL:url resolvingAgainstBaseURL:NO];
  return to_std(parts.percentEncodedPath);
}

void serve_asset(CocoaShell& shell, id<WKURLSchemeTask> task) {
  const Config& config = shell.config();
  std::string nonce = assets::fresh_nonce();
  assets::Response response =
      assets::serve(*config.assets, request_path(task.request.URL), config.policy, nonce);
  response.headers.emplace_back("Cache-Control", "no-store");
  finish(task, response.status, response.mime, response.body, response.headers);
}

}  // namespace

void register_schemes(CocoaShell& shell, WKWebViewConfiguration* configuration) {
  [configuration setURLSchemeHandler:[[QEVSchemeHandler alloc] initWithShell:&shell]
                        forURLScheme:to_ns(app::kAppScheme)];
}

}  // namespace qev::shell::cocoa
