/*
 * Declares the WebKit classes and protocols for hosting web content in a WKWebView. A
 * WKWebViewConfiguration carries a user content controller, a website data store and URL scheme
 * handlers into the view. User scripts inject code into pages, and reply-capable message handlers
 * receive messages posted from JavaScript, while evaluateJavaScript and callAsyncJavaScript run
 * code in the other direction. The view reports navigation decisions and events to its navigation
 * delegate, and it sends JavaScript panels, file panels and media permission requests to its UI
 * delegate.
 */
#pragma once

#include <AppKit/AppKit.h>
#include <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

@class WKWebView, WKFrameInfo, WKScriptMessage, WKUserContentController;

// WKSecurityOrigin, WKFrameInfo
API_AVAILABLE(macos(10.11))
@interface WKSecurityOrigin : NSObject
@property(nonatomic, readonly, copy) NSString* protocol;
// Together with protocol and port, identifies the origin of the page in the requesting frame.
@property(nonatomic, readonly, copy) NSString* host;
@property(nonatomic, readonly) NSInteger port;
@end

API_AVAILABLE(macos(10.10))
@interface WKFrameInfo : NSObject <NSCopying>
@property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;
// Lets a handler check which site a message or request came from before acting on it.
@property(nonatomic, readonly) WKSecurityOrigin* securityOrigin API_AVAILABLE(macos(10.11));
@end

// WKOpenPanelParameters
API_AVAILABLE(macos(10.12))
@interface WKOpenPanelParameters : NSObject
@property(nonatomic, readonly) BOOL allowsMultipleSelection;
// With allowsMultipleSelection, tells the open panel whether to accept several files and whether
// to accept folders.
@property(nonatomic, readonly) BOOL allowsDirectories API_AVAILABLE(macos(10.13.4));
@end

// WKContentWorld
API_AVAILABLE(macos(11.0))
@interface WKContentWorld : NSObject
@property(class, nonatomic, readonly) WKContentWorld* pageWorld;
+ (WKContentWorld*)worldWithName:(NSString*)name;
@end

// WKUserScript
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  // AtDocumentStart runs after the document element exists but before any other page content
  // loads; AtDocumentEnd runs once the document is parsed, before subresources such as images may
  // have finished.
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd,
} API_AVAILABLE(macos(10.10));

// forMainFrameOnly NO also injects into every subframe. The content world decides whose globals
// the script sees: pageWorld shares them with the page's own scripts, while a world from
// worldWithName: keeps them apart.
API_AVAILABLE(macos(10.10))
@interface WKUserScript : NSObject <NSCopying>
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly
                inContentWorld:(WKContentWorld*)contentWorld API_AVAILABLE(macos(11.0));
@end

// WKScriptMessage
API_AVAILABLE(macos(10.10))
@interface WKScriptMessage : NSObject
@property(nonatomic, readonly, copy) id body;
// The frame the message came from. body arrives converted from JavaScript to NSString, NSNumber,
// NSArray, NSDictionary or NSNull. The reply handler must be called once: a reply resolves the
// promise that postMessage returned in the page, and an errorMessage rejects it.
@property(nonatomic, readonly, copy) WKFrameInfo* frameInfo;
@end

API_AVAILABLE(macos(11.0))
@protocol WKScriptMessageHandlerWithReply <NSObject>
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:
                     (void (^)(id _Nullable reply, NSString* _Nullable errorMessage))replyHandler;
@end

// WKUserContentController
API_AVAILABLE(macos(10.10))
@interface WKUserContentController : NSObject
@property(nonatomic, readonly, copy) NSArray<WKUserScript*>* userScripts;
- (void)addUserScript:(WKUserScript*)userScript;
- (void)removeAllUserScripts;
- (void)addScriptMessageHandlerWithReply:
            (id<WKScriptMessageHandlerWithReply>)scriptMessageHandlerWithReply
                            contentWorld:(WKContentWorld*)contentWorld
                                    name:(NSString*)name API_AVAILABLE(macos(11.0));
- (void)removeScriptMessageHandlerForName:(NSString*)name
                             contentWorld:(WKContentWorld*)contentWorld API_AVAILABLE(macos(11.0));
@end

// WKURLSchemeTask, WKURLSchemeHandler
API_AVAILABLE(macos(10.13))
@protocol WKURLSchemeTask <NSObject>
@property(nonatomic, readonly, copy) NSURLRequest* request;
- (void)didReceiveResponse:(NSURLResponse*)response;
- (void)didReceiveData:(NSData*)data;
- (void)didFinish;
- (void)didFailWithError:(NSError*)error;
// Call didReceiveResponse first, then didReceiveData any number of times, then didFinish, or
// didFailWithError instead. Calling any of these after the handler has been told to stop the task
// raises an exception.
@end

API_AVAILABLE(macos(10.13))
@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;
// After stop, the handler must drop the task and send it nothing more.
@end

// WKWebsiteDataStore
#define WK_EXTERN extern "C"
WK_EXTERN NSString* const WKWebsiteDataTypeDiskCache API_AVAILABLE(macos(10.11));
// These keys go into the set passed to removeDataOfTypes:modifiedSince:completionHandler:.
WK_EXTERN NSString* const WKWebsiteDataTypeMemoryCache API_AVAILABLE(macos(10.11));
WK_EXTERN NSString* const WKWebsiteDataTypeFetchCache API_AVAILABLE(macos(10.13.4));
WK_EXTERN NSString* const WKWebsiteDataTypeServiceWorkerRegistrations API_AVAILABLE(macos(10.13.4));

// Passing NSDate.distantPast as the date removes every record of the given types, whatever its
// age. The completion block runs once the removal is done.
API_AVAILABLE(macos(10.11))
@interface WKWebsiteDataStore : NSObject
+ (WKWebsiteDataStore*)defaultDataStore;
- (void)removeDataOfTypes:(NSSet<NSString*>*)dataTypes
            modifiedSince:(NSDate*)date
        completionHandler:(void (^)(void))completionHandler;
@end

// WKWebViewConfiguration
API_AVAILABLE(macos(10.10))
@interface WKWebViewConfiguration : NSObject <NSCopying>
@property(nonatomic, strong) WKUserContentController* userContentController;
@property(nonatomic, strong) WKWebsiteDataStore* websiteDataStore API_AVAILABLE(macos(10.11));
- (void)setURLSchemeHandler:(nullable id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme API_AVAILABLE(macos(10.13));
@end

// WKNavigation, WKNavigationAction, WKNavigationResponse, WKWindowFeatures
API_AVAILABLE(macos(10.10))
@interface WKNavigation : NSObject
@end

API_AVAILABLE(macos(10.10))
@interface WKNavigationAction : NSObject
@property(nonatomic, readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3));
@property(nonatomic, readonly, copy) NSURLRequest* request;
@end

API_AVAILABLE(macos(10.10))
@interface WKNavigationResponse : NSObject
@property(nonatomic, readonly, copy) NSURLResponse* response;
@property(nonatomic, readonly) BOOL canShowMIMEType;
@end

API_AVAILABLE(macos(10.10))
@interface WKWindowFeatures : NSObject
@end

typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  // The decision handler must be called exactly once; WebKit raises an exception if it is released
  // uncalled.
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
} API_AVAILABLE(macos(10.10));

typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  // Cancel on a response the view cannot show, when canShowMIMEType is NO, keeps the navigation
  // from failing later.
  WKNavigationResponsePolicyCancel,
  WKNavigationResponsePolicyAllow,
} API_AVAILABLE(macos(10.10));

// WKNavigationDelegate
@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;
- (void)webView:(WKWebView*)webView
    didStartProvisionalNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didCommitNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView didFinishNavigation:(null_unspecified WKNavigation*)navigation;
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(null_unspecified WKNavigation*)navigation
                       withError:(NSError*)error;
- (void)webView:(WKWebView*)webView
    didFailNavigation:(null_unspecified WKNavigation*)navigation
            withError:(NSError*)error;
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:
                        (void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                  NSURLCredential* _Nullable credential))completionHandler;
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView API_AVAILABLE(macos(10.11));
// When the web content process ends, the page stays blank until reload is sent. Challenge handlers
// call completionHandler once with one of the NSURLSessionAuthChallenge dispositions.
@end

// WKUIDelegate
typedef NS_ENUM(NSInteger, WKPermissionDecision) {
  // Prompt lets WebKit ask the user, while Grant and Deny answer without asking.
  WKPermissionDecisionPrompt,
  WKPermissionDecisionGrant,
  WKPermissionDecisionDeny,
} API_AVAILABLE(macos(12.0));

typedef NS_ENUM(NSInteger, WKMediaCaptureType) {
  WKMediaCaptureTypeCamera,
  WKMediaCaptureTypeMicrophone,
  WKMediaCaptureTypeCameraAndMicrophone,
} API_AVAILABLE(macos(12.0));

// Returning nil from createWebView refuses the new window. Each panel's completion handler must be
// called, because the page's script waits on the alert, confirm or prompt until then.
@protocol WKUIDelegate <NSObject>
@optional
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler;
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable result))completionHandler;
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler
    API_AVAILABLE(macos(10.12));
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:(void (^)(WKPermissionDecision decision))decisionHandler
    API_AVAILABLE(macos(12.0));
@end

// WKWebView
API_AVAILABLE(macos(10.10))
@interface WKWebView : NSView
- (instancetype)initWithFrame:(CGRect)frame
                configuration:(WKWebViewConfiguration*)configuration NS_DESIGNATED_INITIALIZER;
// The view copies the configuration at init, so scheme handlers, the data store and user content
// must be set on it before initWithFrame:configuration:.
@property(nonatomic, readonly, copy) WKWebViewConfiguration* configuration;
// Both delegates are weak: the caller has to keep them alive for as long as the view uses them.
@property(nullable, nonatomic, weak) id<WKNavigationDelegate> navigationDelegate;
@property(nullable, nonatomic, weak) id<WKUIDelegate> UIDelegate;
@property(nullable, nonatomic, readonly, copy) NSURL* URL;
// Setting nil restores the default color.
@property(nonatomic, null_resettable, copy)
    NSColor* underPageBackgroundColor API_AVAILABLE(macos(12.0));
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request;
- (nullable WKNavigation*)reload;
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:
             (void (^_Nullable)(_Nullable id, NSError* _Nullable error))completionHandler;
- (void)evaluateJavaScript:(NSString*)javaScript
                   inFrame:(nullable WKFrameInfo*)frame
            inContentWorld:(WKContentWorld*)contentWorld
         completionHandler:
             (void (^_Nullable)(_Nullable id, NSError* _Nullable error))completionHandler
    API_AVAILABLE(macos(11.0));
// YES lets Safari's Web Inspector attach to this view.
@property(nonatomic, getter=isInspectable) BOOL inspectable API_AVAILABLE(macos(13.3));
- (NSPrintOperation*)printOperationWithPrintInfo:(NSPrintInfo*)printInfo API_AVAILABLE(macos(11.0));
- (void)callAsyncJavaScript:(NSString*)functionBody
                  arguments:(nullable NSDictionary<NSString*, id>*)arguments
                    inFrame:(nullable WKFrameInfo*)frame
             inContentWorld:(WKContentWorld*)contentWorld
          completionHandler:
              (void (^_Nullable)(_Nullable id, NSError* _Nullable error))completionHandler
    API_AVAILABLE(macos(11.0));
// callAsyncJavaScript exposes each dictionary entry as a JavaScript variable of that name, and if
// the function body returns a promise, it waits for the promise to settle before calling the
// completion handler.
@end

NS_ASSUME_NONNULL_END
