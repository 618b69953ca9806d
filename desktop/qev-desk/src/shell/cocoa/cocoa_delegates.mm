#include "shell/cocoa/cocoa_delegates.hpp"

#include <string>

#include "model/web_policy.hpp"

using qev::shell::cocoa::CocoaShell;
using LoadEvent = qev::shell::BaseShell::LoadEvent;

NS_ASSUME_NONNULL_BEGIN

@implementation QEVWindowDelegate {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (BOOL)windowShouldClose:(NSWindow*)sender {
  _shell->main_window_close_requested();
  return YES;
}
- (void)windowWillClose:(NSNotification*)notification {
  _shell->on_destroy();
}
- (void)windowDidResize:(NSNotification*)notification {
  _shell->on_resize();
}
- (void)windowDidEnterFullScreen:(NSNotification*)notification {
  _shell->on_state(true);
}
- (void)windowDidExitFullScreen:(NSNotification*)notification {
  _shell->on_state(false);
}
@end

@implementation QEVViewDelegate {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
- (void)webView:(WKWebView*)webView
    didStartProvisionalNavigation:(null_unspecified WKNavigation*)navigation {
  _shell->on_load_changed(LoadEvent::started);
}
- (void)webView:(WKWebView*)webView didCommitNavigation:(null_unspecified WKNavigation*)navigation {
  _shell->on_load_changed(LoadEvent::committed);
}
- (void)webView:(WKWebView*)webView didFinishNavigation:(null_unspecified WKNavigation*)navigation {
  _shell->on_load_changed(LoadEvent::finished);
}
// A load that fails ends too, as WebKitGTK reports it.
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(null_unspecified WKNavigation*)navigation
                       withError:(NSError*)error {
  _shell->on_load_changed(LoadEvent::finished);
}
- (void)webView:(WKWebView*)webView
    didFailNavigation:(null_unspecified WKNavigation*)navigation
            withError:(NSError*)error {
  _shell->on_load_changed(LoadEvent::finished);
}
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
  _shell->on_web_process_terminated();
}
// A sign-in challenge of a refused origin is cancelled; an admitted origin
// keeps WebKit's default handling (a stored credential, no panel). Server
// trust is the system's to judge for every origin.
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:
                        (void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                  NSURLCredential* _Nullable credential))completionHandler {
  NSURLProtectionSpace* space = challenge.protectionSpace;
  bool trust = [space.authenticationMethod isEqualToString:NSURLAuthenticationMethodServerTrust];
  bool admitted = trust || _shell->admits_sign_in(qev::shell::cocoa::origin_of(space));
  completionHandler(admitted ? NSURLSessionAuthChallengePerformDefaultHandling
                             : NSURLSessionAuthChallengeCancelAuthenticationChallenge,
                    nil);
}
// The web view starts no downloads, and local files and script URLs never
// load in it.
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  NSURL* url = navigationAction.request.URL;
  std::string target = qev::shell::cocoa::to_std(url.absoluteString);
  bool allowed =
      !navigationAction.shouldPerformDownload && (!url || qev::model::allows_top_level(target));
  if (!allowed) {
    decisionHandler(WKNavigationActionPolicyCancel);
    return;
  }
  // Held until an earlier session's website data is gone.
  void (^decide)(WKNavigationActionPolicy) = [decisionHandler copy];
  bool held = _shell->holds_navigation(target, [decide](bool go) {
    decide(go ? WKNavigationActionPolicyAllow : WKNavigationActionPolicyCancel);
  });
  if (!held) decide(WKNavigationActionPolicyAllow);
}
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  NSString* disposition = nil;
  if ([navigationResponse.response isKindOfClass:[NSHTTPURLResponse class]])
    disposition = [(NSHTTPURLResponse*)navigationResponse.response
        valueForHTTPHeaderField:@"Content-Disposition"];
  bool shows = qev::model::shows_response(navigationResponse.canShowMIMEType,
                                          qev::shell::cocoa::to_std(disposition));
  decisionHandler(shows ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel);
}
// window.open and target=_blank open no second web view.
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures {
  return nil;
}
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler {
  qev::shell::cocoa::run_page_alert(*_shell, frame, message, completionHandler);
}
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL))completionHandler {
  qev::shell::cocoa::run_page_confirm(*_shell, frame, message, completionHandler);
}
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable))completionHandler {
  qev::shell::cocoa::run_page_prompt(*_shell, frame, prompt, defaultText, completionHandler);
}
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler {
  qev::shell::cocoa::run_page_file_chooser(*_shell, frame, parameters.allowsMultipleSelection,
                                           parameters.allowsDirectories, completionHandler);
}
// The desk uses no camera or microphone, and the permission list grants them
// to no page: no system prompt shows, for an admitted frame or a refused one.
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision))decisionHandler {
  decisionHandler(WKPermissionDecisionDeny);
}
@end

@implementation QEVAppearanceWatcher
- (void)viewDidChangeEffectiveAppearance {
  [super viewDidChangeEffectiveAppearance];
  self.shell->on_theme_change();
}
@end

@implementation QEVAppDelegate {
  CocoaShell* _shell;
}
- (instancetype)initWithShell:(CocoaShell*)shell {
  if ((self = [super init])) _shell = shell;
  return self;
}
// The Dock's Quit, logging out, restarting and shutting down take the normal
// exit path first, which stops an owned desk host; the answer follows once
// it has run, or at once when it already has.
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  return _shell->on_terminate_requested() ? NSTerminateNow : NSTerminateLater;
}
// AppKit ends the process with exit() once this returns: leave the way every
// other exit does first.
- (void)applicationWillTerminate:(NSNotification*)notification {
  _shell->on_will_terminate();
}
// A click on the Dock icon: the window comes back restored and in front,
// as it does for a second start.
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag {
  _shell->bring_forward(_shell->config().window.label);
  return NO;
}
@end

NS_ASSUME_NONNULL_END
