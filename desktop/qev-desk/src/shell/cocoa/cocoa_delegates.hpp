#pragma once

#import <AppKit/AppKit.h>
#import <WebKit/WebKit.h>

#include "shell/cocoa/cocoa_shell.hpp"

NS_ASSUME_NONNULL_BEGIN

// The main window's closing, resizing and full screen, for the shell.
@interface QEVWindowDelegate : NSObject <NSWindowDelegate>
- (instancetype)initWithShell:(qev::shell::cocoa::CocoaShell*)shell;
@end

// The web view's loads, policy decisions, sign-in challenges, page dialogs,
// file inputs and the end of its web content process, for the shell.
@interface QEVViewDelegate : NSObject <WKNavigationDelegate, WKUIDelegate>
- (instancetype)initWithShell:(qev::shell::cocoa::CocoaShell*)shell;
@end

// An empty view in the window that hears when the appearance it draws with
// changes: the system's light or dark mode, or the application's own.
@interface QEVAppearanceWatcher : NSView
@property(nonatomic) qev::shell::cocoa::CocoaShell* shell;
@end

// The application's requests to terminate, for the shell's exit path.
@interface QEVAppDelegate : NSObject <NSApplicationDelegate>
- (instancetype)initWithShell:(qev::shell::cocoa::CocoaShell*)shell;
@end

NS_ASSUME_NONNULL_END
