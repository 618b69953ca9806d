// Names every declaration under tools/macos-sdk once. Here it proves the
// declarations hang together; compiled against the real SDK on a Mac it shows
// where they drifted from Apple's: each use pins the types we declared.
#import <AppKit/AppKit.h>
#include <ImageIO/ImageIO.h>
#import <UniformTypeIdentifiers/UniformTypeIdentifiers.h>
#import <WebKit/WebKit.h>
#include <compression.h>
#import <dispatch/dispatch.h>
#include <mach-o/dyld.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "model/glass.hpp"

NS_ASSUME_NONNULL_BEGIN

@interface QEVProbeDelegates : NSObject <NSApplicationDelegate,
                                         NSWindowDelegate,
                                         WKNavigationDelegate,
                                         WKUIDelegate,
                                         WKScriptMessageHandlerWithReply,
                                         WKURLSchemeHandler>
@end

@interface QEVProbeView : NSView
@end

@implementation QEVProbeView
- (void)viewDidChangeEffectiveAppearance {
  [super viewDidChangeEffectiveAppearance];
}
@end

@implementation QEVProbeDelegates
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender {
  return sender.delegate ? NSTerminateLater : NSTerminateNow;
}
- (void)applicationWillTerminate:(NSNotification*)notification {
}
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag {
  return !flag;
}
- (BOOL)windowShouldClose:(NSWindow*)sender {
  return YES;
}
- (void)windowWillClose:(NSNotification*)notification {
}
- (void)windowDidResize:(NSNotification*)notification {
}
- (void)windowDidEnterFullScreen:(NSNotification*)notification {
}
- (void)windowDidExitFullScreen:(NSNotification*)notification {
}
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler {
  BOOL download = navigationAction.shouldPerformDownload;
  decisionHandler(download ? WKNavigationActionPolicyCancel : WKNavigationActionPolicyAllow);
}
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler {
  NSURLResponse* response = navigationResponse.response;
  BOOL shows = navigationResponse.canShowMIMEType && response != nil;
  decisionHandler(shows ? WKNavigationResponsePolicyAllow : WKNavigationResponsePolicyCancel);
}
- (void)webView:(WKWebView*)webView
    didStartProvisionalNavigation:(null_unspecified WKNavigation*)navigation {
}
- (void)webView:(WKWebView*)webView didCommitNavigation:(null_unspecified WKNavigation*)navigation {
}
- (void)webView:(WKWebView*)webView didFinishNavigation:(null_unspecified WKNavigation*)navigation {
}
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(null_unspecified WKNavigation*)navigation
                       withError:(NSError*)error {
}
- (void)webView:(WKWebView*)webView
    didFailNavigation:(null_unspecified WKNavigation*)navigation
            withError:(NSError*)error {
}
- (void)webView:(WKWebView*)webView
    didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge*)challenge
                    completionHandler:
                        (void (^)(NSURLSessionAuthChallengeDisposition disposition,
                                  NSURLCredential* _Nullable credential))completionHandler {
  NSURLProtectionSpace* space = challenge.protectionSpace;
  BOOL known = space.protocol != nil && space.host.length > 0 && space.port >= 0 &&
               ![space.authenticationMethod isEqualToString:NSURLAuthenticationMethodServerTrust];
  completionHandler(known ? NSURLSessionAuthChallengePerformDefaultHandling
                          : NSURLSessionAuthChallengeCancelAuthenticationChallenge,
                    nil);
}
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView {
}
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
  completionHandler();
}
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler {
  completionHandler(NO);
}
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable result))completionHandler {
  completionHandler(defaultText);
}
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler {
  BOOL several = parameters.allowsMultipleSelection || parameters.allowsDirectories;
  completionHandler(several ? nil : @[]);
}
- (void)webView:(WKWebView*)webView
    requestMediaCapturePermissionForOrigin:(WKSecurityOrigin*)origin
                          initiatedByFrame:(WKFrameInfo*)frame
                                      type:(WKMediaCaptureType)type
                           decisionHandler:
                               (void (^)(WKPermissionDecision decision))decisionHandler {
  decisionHandler(type == WKMediaCaptureTypeCameraAndMicrophone ? WKPermissionDecisionDeny
                                                                : WKPermissionDecisionPrompt);
}
- (void)printOperationDidRun:(NSPrintOperation*)operation
                     success:(BOOL)success
                 contextInfo:(nullable void*)contextInfo {
}
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message
                 replyHandler:
                     (void (^)(id _Nullable reply, NSString* _Nullable errorMessage))replyHandler {
  id body = message.body;
  WKSecurityOrigin* origin = message.frameInfo.securityOrigin;
  NSString* protocol = origin.protocol;
  NSString* host = origin.host;
  NSInteger port = origin.port;
  BOOL top = message.frameInfo.isMainFrame;
  replyHandler(body, port == 0 || top ? protocol : host);
}
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)task {
  NSURLRequest* request = task.request;
  NSURL* url = request.URL ?: [NSURL URLWithString:@"qev://localhost/"];
  NSMutableDictionary<NSString*, NSString*>* fields = [NSMutableDictionary dictionary];
  fields[@"Content-Type"] = @"text/plain";
  NSHTTPURLResponse* response = [[NSHTTPURLResponse alloc] initWithURL:url
                                                            statusCode:200
                                                           HTTPVersion:@"HTTP/1.1"
                                                          headerFields:fields];
  NSString* length = [response valueForHTTPHeaderField:@"Content-Length"];
  if (response) [task didReceiveResponse:response];
  [task didReceiveData:[NSData dataWithBytes:"" length:length.length]];
  [task didFinish];
}
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)task {
}
@end

void probe_foundation(NSURL* url, id object) {
  NSString* text = [[NSString alloc] initWithBytes:"x" length:1 encoding:NSUTF8StringEncoding];
  const char* utf8 = text.UTF8String;
  NSUInteger length = text.length;
  NSURLComponents* parts = [NSURLComponents componentsWithURL:url resolvingAgainstBaseURL:NO];
  NSString* path = parts.percentEncodedPath;
  NSString* absolute = url.absoluteString;
  NSString* file = url.path;
  NSArray<NSString*>* list = @[ absolute ?: @"", file ?: @"", path ?: @"" ];
  NSString* first = list.firstObject;
  NSUInteger count = list.count;
  NSNumber* flag = @NO;
  NSNumber* number = @(1.5);
  BOOL main_thread = [NSThread isMainThread];
  BOOL same = [text isEqualToString:@"x"];
  NSBundle* webkit = [NSBundle bundleWithIdentifier:@"com.apple.WebKit"];
  id version = [webkit objectForInfoDictionaryKey:@"CFBundleShortVersionString"];
  NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
  NSNotificationName name = @"";
  id<NSObject> observer = [center addObserverForName:name
                                              object:nil
                                               queue:[NSOperationQueue mainQueue]
                                          usingBlock:^(NSNotification* notification) {
                                            (void)notification;
                                          }];
  [center removeObserver:observer];
  BOOL kind = [object isKindOfClass:[NSString class]];
  BOOL responds = [object respondsToSelector:NSSelectorFromString(@"description")];
  [object setValue:flag forKey:@"drawsBackground"];
  NSRect rect = NSMakeRect(0, 0, NSMakeSize(1, 1).width, NSZeroRect.size.height);
  NSPoint point = NSMakePoint(rect.origin.x, NSZeroPoint.y);
  (void)utf8, (void)length, (void)first, (void)count, (void)number, (void)main_thread, (void)kind,
      (void)responds, (void)point, (void)same, (void)version;
}

void probe_appkit(NSWindow* window, NSView* view, NSEvent* event, UTType* type) {
  NSApplication* app = [NSApplication sharedApplication];
  BOOL regular = [app setActivationPolicy:NSApplicationActivationPolicyRegular];
  [app activate];
  NSArray<NSRunningApplication*>* copies =
      [NSRunningApplication runningApplicationsWithBundleIdentifier:@"show.example.desk"];
  pid_t copy = copies.firstObject.processIdentifier;
  [app yieldActivationToApplication:copies[0]];
  (void)copy;
  app.delegate = nil;
  app.mainMenu = [[NSMenu alloc] initWithTitle:@""];
  app.windowsMenu = nil;
  [app run];
  [app stop:nil];
  [app replyToApplicationShouldTerminate:YES];
  NSEvent* wake = [NSEvent otherEventWithType:NSEventTypeApplicationDefined
                                     location:NSZeroPoint
                                modifierFlags:NSEventModifierFlagCommand
                                    timestamp:0
                                 windowNumber:0
                                      context:nil
                                      subtype:0
                                        data1:0
                                        data2:0];
  if (wake) [app postEvent:wake atStart:YES];
  NSAppKitVersion version = NSAppKitVersionNumber;

  NSWindowStyleMask style = NSWindowStyleMaskTitled | NSWindowStyleMaskClosable |
                            NSWindowStyleMaskMiniaturizable | NSWindowStyleMaskResizable |
                            NSWindowStyleMaskFullSizeContentView;
  NSWindow* made = [[NSWindow alloc] initWithContentRect:NSMakeRect(0, 0, 1, 1)
                                               styleMask:style
                                                 backing:NSBackingStoreBuffered
                                                   defer:NO];
  made.releasedWhenClosed = NO;
  made.title = @"";
  made.titleVisibility = NSWindowTitleHidden;
  made.titlebarAppearsTransparent = YES;
  if (!made.toolbar) made.toolbar = [[NSToolbar alloc] initWithIdentifier:@"probe"];
  made.toolbarStyle = NSWindowToolbarStyleUnified;
  made.contentMinSize = NSMakeSize(1, 1);
  made.hasShadow = YES;
  made.opaque = NO;
  made.backgroundColor = [NSColor clearColor];
  made.delegate = nil;
  made.movableByWindowBackground = NO;
  [made setFrameTopLeftPoint:NSZeroPoint];
  NSRect content = [made contentRectForFrameRect:made.frame];
  NSButton* close = [made standardWindowButton:NSWindowCloseButton];
  NSButton* minimize = [made standardWindowButton:NSWindowMiniaturizeButton];
  NSButton* zoom = [made standardWindowButton:NSWindowZoomButton];
  [close setFrameOrigin:close.superview.frame.origin];
  BOOL states = made.isKeyWindow && made.isVisible && made.isZoomed && minimize && zoom &&
                made.isMiniaturized && app.isHidden && view.isFlipped;
  BOOL titled = (made.styleMask & NSWindowStyleMaskTitled) != 0;
  BOOL floating = made.level > NSNormalWindowLevel;
  CGFloat scale = made.backingScaleFactor;
  NSAppearanceName look = [made.effectiveAppearance
      bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
  NSPoint cursor = [NSEvent mouseLocation];
  NSNotificationName events[] = {
      NSApplicationDidBecomeActiveNotification, NSApplicationDidResignActiveNotification,
      NSApplicationDidHideNotification,         NSApplicationDidUnhideNotification,
      NSWindowDidMiniaturizeNotification,       NSWindowDidDeminiaturizeNotification};
  NSResponder* focused = made.firstResponder;
  BOOL inside = [focused isKindOfClass:[NSView class]] && made.contentView &&
                [(NSView*)focused isDescendantOf:made.contentView];
  (void)inside;
  [made makeFirstResponder:made.contentView];
  [made makeKeyAndOrderFront:nil];
  [made orderFront:nil];
  [made deminiaturize:nil];
  [made zoom:nil];
  [made performWindowDragWithEvent:event];
  if (NSWindow* sheet = made.attachedSheet) [made endSheet:sheet returnCode:NSModalResponseCancel];
  [made close];
  NSScreen* screen = window.screen ?: [NSScreen mainScreen] ?: [NSScreen screens].firstObject;
  NSRect work = screen.visibleFrame;
  CGFloat screen_scale = screen.backingScaleFactor;
  NSString* screen_name = screen.localizedName;

  view.autoresizingMask = NSViewWidthSizable | NSViewHeightSizable;
  view.frame = view.bounds;
  [view addSubview:[[NSView alloc] initWithFrame:screen.frame]];
  [view addSubview:[[NSView alloc] initWithFrame:content] positioned:NSWindowBelow relativeTo:nil];
  NSWindow* owner = view.window;

  NSVisualEffectView* effect = [[NSVisualEffectView alloc] initWithFrame:NSZeroRect];
  effect.material = NSVisualEffectMaterialHUDWindow;
  effect.blendingMode = NSVisualEffectBlendingModeBehindWindow;
  effect.state = NSVisualEffectStateFollowsWindowActiveState;
  if (@available(macOS 26.0, *)) {
    NSGlassEffectView* glass = [[NSGlassEffectView alloc] initWithFrame:NSZeroRect];
    glass.style = NSGlassEffectViewStyleClear;
    glass.cornerRadius = 26.0;
    glass.tintColor = [NSColor colorWithSRGBRed:0 green:0 blue:0 alpha:0];
    glass.contentView = effect;
  }

  const unichar up = NSUpArrowFunctionKey;
  NSMenuItem* item = [[NSMenuItem alloc] initWithTitle:@"Hide"
                                                action:@selector(hide:)
                                         keyEquivalent:[NSString stringWithCharacters:&up
                                                                               length:1]];
  item.keyEquivalentModifierMask = NSEventModifierFlagCommand | NSEventModifierFlagShift |
                                   NSEventModifierFlagOption | NSEventModifierFlagControl;
  item.target = nil;
  item.representedObject = @"";
  item.submenu = nil;
  [app.mainMenu addItem:item];
  [app.mainMenu addItem:[NSMenuItem separatorItem]];
  app.helpMenu = nil;
  item.enabled = NO;
  item.tag = 7;
  item.image = nil;
  item.state = item.isEnabled ? NSControlStateValueOn : NSControlStateValueOff;
  item.hidden = !item.isHidden;
  item.allowsKeyEquivalentWhenHidden = YES;
  app.mainMenu.autoenablesItems = NO;
  NSArray<NSMenuItem*>* items = app.mainMenu.itemArray;
  if (items.count > 0) (void)items[0].tag;
  NSPoint pointer = [view convertPoint:window.mouseLocationOutsideOfEventStream fromView:nil];
  NSPoint at = view.isFlipped ? pointer : NSZeroPoint;
  BOOL chosen = [app.mainMenu popUpMenuPositioningItem:nil atLocation:at inView:view];
  (void)chosen;
  [app.mainMenu cancelTracking];
  SEL actions[] = {
    @selector(hideOtherApplications:),
    @selector(unhideAllApplications:),
    @selector(orderFrontStandardAboutPanel:),
    @selector(terminate:),
    @selector(cut:),
    @selector(copy:),
    @selector(paste:),
    @selector(selectAll:),
    @selector(performMiniaturize:),
    @selector(performZoom:),
    @selector(toggleFullScreen:),
    @selector(performClose:)
  };

  id monitor = [NSEvent addLocalMonitorForEventsMatchingMask:NSEventMaskLeftMouseDown
                                                     handler:^NSEvent* _Nullable(NSEvent* e) {
                                                       return e.window ? e : nil;
                                                     }];
  if (monitor) [NSEvent removeMonitor:monitor];
  NSUInteger buttons = [NSEvent pressedMouseButtons];

  NSAlert* alert = [[NSAlert alloc] init];
  alert.messageText = @"";
  alert.window.title = @"";
  NSTextField* field = [NSTextField textFieldWithString:@""];
  alert.accessoryView = field;
  [alert addButtonWithTitle:@"OK"];
  [alert layout];
  alert.window.initialFirstResponder = field;
  [alert beginSheetModalForWindow:window
                completionHandler:^(NSModalResponse response) {
                  (void)(response == NSAlertFirstButtonReturn);
                }];
  NSSavePanel* save = [NSSavePanel savePanel];
  save.message = @"";
  NSOpenPanel* open = [NSOpenPanel openPanel];
  open.canChooseFiles = YES;
  open.canChooseDirectories = NO;
  open.allowsMultipleSelection = NO;
  open.allowedContentTypes = @[ UTTypeApplicationBundle ];
  [open beginSheetModalForWindow:window
               completionHandler:^(NSModalResponse result) {
                 NSURL* chosen = result == NSModalResponseOK ? open.URLs.firstObject : save.URL;
                 (void)chosen;
               }];
  [open cancel:nil];
  NSString* typed = alert.accessoryView ? ((NSTextField*)alert.accessoryView).stringValue : @"";
  (void)regular, (void)version, (void)states, (void)owner, (void)actions, (void)buttons,
      (void)typed, (void)type, (void)titled, (void)floating, (void)scale, (void)look, (void)cursor,
      (void)events, (void)work, (void)screen_scale, (void)screen_name;
}

void probe_status_items(id target, NSMenu* menu) {
  NSStatusItem* item =
      [NSStatusBar.systemStatusBar statusItemWithLength:NSVariableStatusItemLength];
  NSStatusBarButton* button = item.button;
  button.target = target;
  button.action = @selector(hide:);
  NSInteger previous = [button sendActionOn:NSEventMaskLeftMouseUp | NSEventMaskRightMouseUp];
  button.title = @"";
  button.toolTip = nil;
  NSBitmapImageRep* pixels =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:1
                                              pixelsHigh:1
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:4
                                            bitsPerPixel:32];
  unsigned char* bytes = pixels.bitmapData;
  pixels = [pixels bitmapImageRepByRetaggingWithColorSpace:NSColorSpace.sRGBColorSpace];
  NSImage* image = [[NSImage alloc] initWithSize:NSMakeSize(18, 18)];
  if (pixels) [image addRepresentation:pixels];
  [image setTemplate:!image.isTemplate];
  button.image = image;
  item.menu = menu;
  item.visible = !item.isVisible;
  NSEvent* event = [NSApplication sharedApplication].currentEvent;
  BOOL right = event.type == NSEventTypeRightMouseUp;
  [NSStatusBar.systemStatusBar removeStatusItem:item];
  (void)previous, (void)bytes, (void)right;
}

void probe_webkit(QEVProbeDelegates* delegates, NSURL* url) {
  WKWebViewConfiguration* configuration = [[WKWebViewConfiguration alloc] init];
  [configuration setURLSchemeHandler:delegates forURLScheme:@"qev"];
  configuration.websiteDataStore = [WKWebsiteDataStore defaultDataStore];
  NSSet<NSString*>* caches =
      [NSSet setWithArray:@[ WKWebsiteDataTypeDiskCache, WKWebsiteDataTypeMemoryCache ]];
  (void)caches;
  WKUserContentController* content = configuration.userContentController;
  WKContentWorld* world = [WKContentWorld worldWithName:@"qev-bridge"];
  [content
      addUserScript:[[WKUserScript alloc] initWithSource:@""
                                           injectionTime:WKUserScriptInjectionTimeAtDocumentStart
                                        forMainFrameOnly:NO
                                          inContentWorld:[WKContentWorld pageWorld]]];
  [content addScriptMessageHandlerWithReply:delegates contentWorld:world name:@"qev"];
  NSArray<WKUserScript*>* scripts = content.userScripts;
  [content removeAllUserScripts];
  (void)scripts;
  [content removeScriptMessageHandlerForName:@"qev" contentWorld:world];
  WKWebView* view = [[WKWebView alloc] initWithFrame:NSZeroRect configuration:configuration];
  view.navigationDelegate = delegates;
  view.UIDelegate = delegates;
  view.underPageBackgroundColor = [NSColor clearColor];
  WKWebViewConfiguration* own = view.configuration;
  NSString* shown = view.URL.absoluteString;
  WKNavigation* navigation = [view loadRequest:[NSURLRequest requestWithURL:url]];
  WKNavigation* reloading = [view reload];
  [view evaluateJavaScript:@""
         completionHandler:^(id _Nullable result, NSError* _Nullable error) {
           (void)result, (void)error;
         }];
  [view evaluateJavaScript:@"" inFrame:nil inContentWorld:world completionHandler:nil];
  [view callAsyncJavaScript:@"return detail;"
                  arguments:@{@"detail" : @""}
                    inFrame:nil
             inContentWorld:world
          completionHandler:^(id _Nullable result, NSError* _Nullable error) {
            (void)result, (void)error;
          }];
  view.inspectable = !view.isInspectable;
  NSPrintOperation* printing = [view printOperationWithPrintInfo:[NSPrintInfo sharedPrintInfo]];
  printing.showsPrintPanel = !printing.showsProgressPanel;
  printing.view.frame = view.bounds;
  [printing runOperationModalForWindow:[[NSWindow alloc] init]
                              delegate:delegates
                        didRunSelector:@selector(printOperationDidRun:success:contextInfo:)
                           contextInfo:nullptr];
  (void)own, (void)shown, (void)navigation, (void)reloading;
}

void probe_system() {
  char buffer[1024];
  uint32_t size = sizeof buffer;
  int found = _NSGetExecutablePath(buffer, &size);
  size_t length = confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
  int swapped = renamex_np("/a", "/b", RENAME_SWAP);
  dispatch_queue_main_t main_queue = dispatch_get_main_queue();
  dispatch_async_f(main_queue, nullptr, [](void*) {});
  dispatch_source_t source = dispatch_source_create(DISPATCH_SOURCE_TYPE_SIGNAL, 15, 0, main_queue);
  dispatch_source_set_event_handler(source, ^{
                                    });
  dispatch_resume(source);
  dispatch_source_cancel(source);
  (void)found, (void)length, (void)swapped;
}

// The raw values our declarations give, which the real SDK must agree with.
static_assert(POSIX_SPAWN_CLOEXEC_DEFAULT == 0x4000);
static_assert(NSURLSessionAuthChallengePerformDefaultHandling == 1 &&
              NSURLSessionAuthChallengeCancelAuthenticationChallenge == 2);
static_assert(SO_NOSIGPIPE == 0x1022);
static_assert(NSEventTypeLeftMouseUp == 2 && NSEventTypeRightMouseUp == 4);
static_assert(NSEventMaskLeftMouseUp == 1ULL << 2 && NSEventMaskRightMouseUp == 1ULL << 4);
static_assert(NSBitmapFormatAlphaNonpremultiplied == 1 << 1);
static_assert(COMPRESSION_BROTLI == 0xB02);
static_assert(NSControlStateValueOff == 0 && NSControlStateValueOn == 1);
static_assert(NSNormalWindowLevel == 0);
static_assert(NSWindowToolbarStyleUnified == 3);
static_assert(COMPRESSION_STREAM_DECODE == 1);
static_assert(COMPRESSION_STREAM_FINALIZE == 1);
// The key equivalents the core's key table hands the menus.
static_assert(NSUpArrowFunctionKey == 0xF700 && NSDownArrowFunctionKey == 0xF701 &&
              NSLeftArrowFunctionKey == 0xF702 && NSRightArrowFunctionKey == 0xF703);
static_assert(NSF1FunctionKey == 0xF704 && NSF24FunctionKey == 0xF71B);
static_assert(NSDeleteFunctionKey == 0xF728 && NSHomeFunctionKey == 0xF729 &&
              NSEndFunctionKey == 0xF72B && NSPageUpFunctionKey == 0xF72C &&
              NSPageDownFunctionKey == 0xF72D);
static_assert(NSBackspaceCharacter == 0x0008 && NSTabCharacter == 0x0009 &&
              NSCarriageReturnCharacter == 0x000d);
static_assert(COMPRESSION_STATUS_OK == 0 && COMPRESSION_STATUS_END == 1 &&
              COMPRESSION_STATUS_ERROR == -1);

void probe_child_processes_and_decoding(posix_spawn_file_actions_t* actions,
                                        posix_spawnattr_t* attributes) {
  int inherit = posix_spawn_file_actions_addinherit_np(actions, STDERR_FILENO);
  int chdir = posix_spawn_file_actions_addchdir_np(actions, "/");
  int flags = posix_spawnattr_setflags(attributes, POSIX_SPAWN_CLOEXEC_DEFAULT);
  unsigned char random[16];
  arc4random_buf(random, sizeof random);
  uint8_t out[16];
  const uint8_t in[1] = {6};
  compression_stream stream;
  compression_status status =
      compression_stream_init(&stream, COMPRESSION_STREAM_DECODE, COMPRESSION_BROTLI);
  stream.dst_ptr = out;
  stream.dst_size = sizeof out;
  stream.src_ptr = in;
  stream.src_size = sizeof in;
  status = compression_stream_process(&stream, COMPRESSION_STREAM_FINALIZE);
  status = compression_stream_destroy(&stream);
  (void)inherit, (void)chdir, (void)flags, (void)status;
}

static_assert(kCFNumberSInt64Type == 4);
static_assert(kCGImageAlphaPremultipliedLast == 1);
static_assert(kCGBitmapByteOrder32Big == (4 << 12));
static_assert(kCGImageStatusComplete == 0 && kCGImageStatusIncomplete == -1 &&
              kCGImageStatusUnexpectedEOF == -5);

void probe_image_io(const uint8_t* bytes, CFIndex length) {
  CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr, bytes, length, kCFAllocatorNull);
  if (!data) return;
  CGImageSourceRef source = CGImageSourceCreateWithData(data, nullptr);
  if (!source) return;
  CFDictionaryRef properties = CGImageSourceCopyPropertiesAtIndex(source, 0, nullptr);
  int64_t width = 0;
  if (properties) {
    const void* value = CFDictionaryGetValue(properties, kCGImagePropertyPixelWidth);
    const void* height = CFDictionaryGetValue(properties, kCGImagePropertyPixelHeight);
    Boolean read =
        value && CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &width);
    (void)height, (void)read;
    CFRelease(properties);
  }
  CGImageRef image = CGImageSourceCreateImageAtIndex(source, 0, nullptr);
  CGColorSpaceRef srgb = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
  CGBitmapInfo info =
      static_cast<CGBitmapInfo>(kCGImageAlphaPremultipliedLast) | kCGBitmapByteOrder32Big;
  CGContextRef context = CGBitmapContextCreate(nullptr, 1, 1, 8, 4, srgb, info);
  CGContextDrawImage(context, CGRect{{0, 0}, {1, 1}}, image);
  CGImageSourceStatus status = CGImageSourceGetStatusAtIndex(source, 0);
  CGContextRelease(context);
  CGColorSpaceRelease(srgb);
  CGImageRelease(image);
  CFRelease(source);
  CFRelease(data);
  (void)status;
}

// The raw AppKit values the core hard-codes, against the SDK's own: on a Mac
// a value that drifted fails the compile. AppKit's version numbers are static
// const doubles, which C++ cannot read in a constant expression; clang folds
// them in an enumerator's value.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-folding-constant"
#pragma clang diagnostic ignored "-Wdeprecated-declarations"
enum AppKitVersionsMatch {
  kVibrancyVersionMatches = qev::glass::kVibrancyVersion == NSAppKitVersionNumber10_10,
  kModernMaterialsMatch = qev::glass::kModernMaterials == NSAppKitVersionNumber10_14,
};
static_assert(kVibrancyVersionMatches, "vibrancy needs NSAppKitVersionNumber10_10");
static_assert(kModernMaterialsMatch, "modern materials need NSAppKitVersionNumber10_14");
static_assert(qev::glass::kMaterialHudWindow == NSVisualEffectMaterialHUDWindow);
static_assert(qev::glass::kMaterialAppearanceBased == NSVisualEffectMaterialAppearanceBased);
static_assert(qev::glass::kBlendingBehindWindow == NSVisualEffectBlendingModeBehindWindow);
static_assert(qev::glass::kStateFollowsWindow == NSVisualEffectStateFollowsWindowActiveState);
static_assert(qev::glass::kWidthAndHeightSizable == (NSViewWidthSizable | NSViewHeightSizable));
#pragma clang diagnostic pop

void probe_glass_style() {
  if (@available(macOS 26.0, *)) {
    static_assert(qev::glass::kGlassStyleClear == NSGlassEffectViewStyleClear);
  }
}

NS_ASSUME_NONNULL_END
