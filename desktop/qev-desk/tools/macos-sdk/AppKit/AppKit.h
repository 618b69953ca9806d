/*
 * Declares the AppKit classes, protocols, enumerations and constants that the desktop code names,
 * for Objective-C++ code that imports AppKit/AppKit.h. They cover application activation and
 * termination, windows, sheets and toolbars, views and effect views, menus and status items,
 * events, alerts, open and save panels, bitmaps and appearances. The header holds declarations
 * only; the definitions of the methods and extern constants come from the linked AppKit framework.
 * API_AVAILABLE marks the first macOS release of each symbol, so clang can warn about uses not
 * guarded by @available when the deployment target is earlier.
 */
#pragma once

#include <Foundation/Foundation.h>

// C linkage keeps the constants' symbol names unmangled when this header is compiled as
// Objective-C++. Because of extern "C", plain C or Objective-C cannot include it.
#define APPKIT_EXTERN extern "C"

// Until NS_ASSUME_NONNULL_END, every pointer without a nullability mark is nonnull; nullable ones
// are marked one by one.
NS_ASSUME_NONNULL_BEGIN

@class NSWindow, NSView, NSMenu, NSMenuItem, NSEvent, NSScreen, NSColor, NSButton, NSImage;

// NSAppearance
typedef NSString* NSAppearanceName;
// Names to pass to bestMatchFromAppearancesWithNames:; DarkAqua exists only from macOS 10.14.
APPKIT_EXTERN NSAppearanceName const NSAppearanceNameAqua API_AVAILABLE(macos(10.9));
APPKIT_EXTERN NSAppearanceName const NSAppearanceNameDarkAqua API_AVAILABLE(macos(10.14));

// The method arrived later than the class (10.14 against 10.9). It returns whichever of the given
// names best fits the receiver, or nil, so passing Aqua and DarkAqua tells a light appearance from
// a dark one.
API_AVAILABLE(macos(10.9))
@interface NSAppearance : NSObject
- (nullable NSAppearanceName)bestMatchFromAppearancesWithNames:
    (NSArray<NSAppearanceName>*)appearances API_AVAILABLE(macos(10.14));
@end

@protocol NSAppearanceCustomization <NSObject>
@property(readonly, strong) NSAppearance* effectiveAppearance API_AVAILABLE(macos(10.9));
@end

// NSApplication
typedef double NSAppKitVersion;
// The running framework's version, compared at run time against the release constants below, as in
// NSAppKitVersionNumber >= NSAppKitVersionNumber10_14.
APPKIT_EXTERN const NSAppKitVersion NSAppKitVersionNumber;
// static const gives each translation unit its own copy, so these constants need no symbol from
// the framework.
static const NSAppKitVersion NSAppKitVersionNumber10_10 = 1343;
static const NSAppKitVersion NSAppKitVersionNumber10_14 = 1671;

typedef NSInteger NSModalResponse;
// Answers handed to panel completion handlers; alerts answer from NSAlertFirstButtonReturn
// instead.
static const NSModalResponse NSModalResponseOK = 1;
static const NSModalResponse NSModalResponseCancel = 0;

typedef NS_ENUM(NSInteger, NSApplicationActivationPolicy) {
  // Regular apps have a Dock icon and a menu bar. Accessory ones have neither but may show
  // windows, and Prohibited ones are never activated.
  NSApplicationActivationPolicyRegular,
  NSApplicationActivationPolicyAccessory,
  NSApplicationActivationPolicyProhibited,
};

typedef NS_ENUM(NSUInteger, NSApplicationTerminateReply) {
  // NSTerminateLater leaves the app waiting until replyToApplicationShouldTerminate: is called,
  // with YES to quit or NO to stay.
  NSTerminateCancel = 0,
  NSTerminateNow = 1,
  NSTerminateLater = 2,
};

// Declares nothing itself; it is the common base that lets firstResponder and makeFirstResponder:
// take the application, windows and views alike.
@interface NSResponder : NSObject
@end

@protocol NSApplicationDelegate;

// NSRunningApplication
API_AVAILABLE(macos(10.6))
@interface NSRunningApplication : NSObject
@property(readonly) pid_t processIdentifier;
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:
    (NSString*)bundleIdentifier;
@end

@interface NSApplication : NSResponder
@property(class, readonly, strong) __kindof NSApplication* sharedApplication;
// A weak reference: the application does not keep its delegate alive, so the owner must hold it,
// or the property reads back nil.
@property(nullable, weak) id<NSApplicationDelegate> delegate;
@property(nullable, strong) NSMenu* mainMenu;
@property(nullable, strong) NSMenu* windowsMenu;
@property(nullable, strong) NSMenu* helpMenu API_AVAILABLE(macos(10.6));
- (BOOL)setActivationPolicy:(NSApplicationActivationPolicy)activationPolicy
    API_AVAILABLE(macos(10.6));
- (void)activate API_AVAILABLE(macos(14.0));
- (void)yieldActivationToApplication:(NSRunningApplication*)application API_AVAILABLE(macos(14.0));
- (void)run;
- (void)stop:(nullable id)sender;
- (void)terminate:(nullable id)sender;
- (void)replyToApplicationShouldTerminate:(BOOL)shouldTerminate;
- (void)postEvent:(NSEvent*)event atStart:(BOOL)atStart;
- (void)hide:(nullable id)sender;
- (void)hideOtherApplications:(nullable id)sender;
- (void)unhideAllApplications:(nullable id)sender;
- (void)orderFrontStandardAboutPanel:(nullable id)sender;
// YES after hide:, and NO again after unhideAllApplications:.
@property(getter=isHidden, readonly) BOOL hidden;
// nil when no event is being dispatched.
@property(nullable, readonly, strong) NSEvent* currentEvent;
@end

APPKIT_EXTERN NSNotificationName const NSApplicationDidBecomeActiveNotification;
// These application notifications are posted on the default notification center, with the
// application as the object.
APPKIT_EXTERN NSNotificationName const NSApplicationDidResignActiveNotification;
APPKIT_EXTERN NSNotificationName const NSApplicationDidHideNotification;
APPKIT_EXTERN NSNotificationName const NSApplicationDidUnhideNotification;

@protocol NSApplicationDelegate <NSObject>
@optional
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)sender;
- (void)applicationWillTerminate:(NSNotification*)notification;
- (BOOL)applicationShouldHandleReopen:(NSApplication*)sender hasVisibleWindows:(BOOL)flag;
@end

// NSPrintInfo, NSPrintOperation
@interface NSPrintInfo : NSObject <NSCopying>
@property(class, strong) NSPrintInfo* sharedPrintInfo;
@end

@interface NSPrintOperation : NSObject
@property BOOL showsPrintPanel;
// Turning both off runs the print operation without its print and progress panels.
@property BOOL showsProgressPanel;
@property(nullable, readonly, strong) NSView* view;
- (void)runOperationModalForWindow:(NSWindow*)docWindow
                          delegate:(nullable id)delegate
                    didRunSelector:(nullable SEL)didRunSelector
                       contextInfo:(nullable void*)contextInfo;
@end

// NSGraphics
typedef NS_ENUM(NSInteger, NSWindowOrderingMode) {
  // Values for addSubview:positioned:relativeTo:. With a nil relative view, the subview goes above
  // or below all its siblings.
  NSWindowAbove = 1,
  NSWindowBelow = -1,
  NSWindowOut = 0,
};

// NSColor
@interface NSColor : NSObject <NSCopying>
+ (NSColor*)colorWithSRGBRed:(CGFloat)red
                       green:(CGFloat)green
                        blue:(CGFloat)blue
                       alpha:(CGFloat)alpha API_AVAILABLE(macos(10.7));
// Components run from 0.0 to 1.0; clearColor has alpha 0.
@property(class, strong, readonly) NSColor* clearColor;
@end

// NSEvent
typedef NS_ENUM(NSUInteger, NSEventType) {
  // Each NSEventMask bit is 1 shifted by the event type, so these values also fix the masks below.
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeLeftMouseUp = 2,
  NSEventTypeRightMouseUp = 4,
  NSEventTypeApplicationDefined = 15,
};

typedef NS_OPTIONS(unsigned long long, NSEventMask) {
  // E.g. NSEventMaskLeftMouseDown = 1 << 1 = 2 and NSEventMaskRightMouseUp = 1 << 4 = 16; or them
  // together to watch several types.
  NSEventMaskLeftMouseDown = 1ULL << NSEventTypeLeftMouseDown,
  NSEventMaskLeftMouseUp = 1ULL << NSEventTypeLeftMouseUp,
  NSEventMaskRightMouseUp = 1ULL << NSEventTypeRightMouseUp,
};

typedef NS_OPTIONS(NSUInteger, NSEventModifierFlags) {
  // Single bits from bit 17 up, combined with |: Command with Shift is (1 << 20) | (1 << 17) =
  // 1179648.
  NSEventModifierFlagShift = 1 << 17,
  NSEventModifierFlagControl = 1 << 18,
  NSEventModifierFlagOption = 1 << 19,
  NSEventModifierFlagCommand = 1 << 20,
};

// Function-key Unicode values: key equivalents for keys that type no character.
enum {
  // Values in the Unicode private-use area. F-keys run consecutively, so Fn is 0xF704 + n − 1, and
  // F24 is 0xF704 + 23 = 0xF71B.
  NSUpArrowFunctionKey = 0xF700,
  NSDownArrowFunctionKey = 0xF701,
  NSLeftArrowFunctionKey = 0xF702,
  NSRightArrowFunctionKey = 0xF703,
  NSF1FunctionKey = 0xF704,
  NSF24FunctionKey = 0xF71B,
  NSDeleteFunctionKey = 0xF728,
  NSHomeFunctionKey = 0xF729,
  NSEndFunctionKey = 0xF72B,
  NSPageUpFunctionKey = 0xF72C,
  NSPageDownFunctionKey = 0xF72D,
};

// NSText's common Unicode characters.
enum {
  // ASCII control codes: backspace 8, tab 9, carriage return 13.
  NSBackspaceCharacter = 0x0008,
  NSTabCharacter = 0x0009,
  NSCarriageReturnCharacter = 0x000d,
};

@class NSGraphicsContext;

// An application-defined event from otherEventWithType: carries data1 and data2 and can be queued
// with postEvent:atStart:. A local monitor returns a token for removeMonitor:; its block returns
// nil to swallow an event, or an event to let it pass.
@interface NSEvent : NSObject <NSCopying>
@property(readonly) NSEventType type;
// nil for events not tied to a window.
@property(nullable, readonly, weak) NSWindow* window;
// A bit mask of the buttons held down, bit 0 being the left button; mouseLocation is in screen
// coordinates.
@property(class, readonly) NSUInteger pressedMouseButtons API_AVAILABLE(macos(10.6));
@property(class, readonly) NSPoint mouseLocation;
+ (nullable NSEvent*)otherEventWithType:(NSEventType)type
                               location:(NSPoint)location
                          modifierFlags:(NSEventModifierFlags)flags
                              timestamp:(double)time
                           windowNumber:(NSInteger)wNum
                                context:(nullable NSGraphicsContext*)unusedPassNil
                                subtype:(short)subtype
                                  data1:(NSInteger)d1
                                  data2:(NSInteger)d2;
+ (nullable id)addLocalMonitorForEventsMatchingMask:(NSEventMask)mask
                                            handler:(NSEvent* _Nullable (^)(NSEvent* event))block
    API_AVAILABLE(macos(10.6));
+ (void)removeMonitor:(id)eventMonitor API_AVAILABLE(macos(10.6));
@end

// NSScreen
@interface NSScreen : NSObject
@property(class, readonly, copy) NSArray<NSScreen*>* screens;
// nil when there is no screen.
@property(class, readonly, nullable, strong) NSScreen* mainScreen;
@property(readonly) NSRect frame;
// The frame minus the menu bar and the Dock, in the same screen coordinates.
@property(readonly) NSRect visibleFrame;
// Pixels per point: 1.0 on standard displays and 2.0 on high-density ones.
@property(readonly) CGFloat backingScaleFactor API_AVAILABLE(macos(10.7));
@property(readonly, copy) NSString* localizedName API_AVAILABLE(macos(10.15));
@end

// NSView
typedef NS_OPTIONS(NSUInteger, NSAutoresizingMaskOptions) {
  NSViewNotSizable = 0,
  NSViewWidthSizable = 2,
  NSViewHeightSizable = 16,
};

// initWithFrame: is the designated initializer, so subclass initializers must call it.
@interface NSView : NSResponder
- (instancetype)initWithFrame:(NSRect)frameRect NS_DESIGNATED_INITIALIZER;
@property NSRect frame;
// frame is in the superview's coordinates, and bounds in the view's own.
@property NSRect bounds;
@property(nullable, readonly, weak) NSWindow* window;
@property(nullable, readonly, weak) NSView* superview;
- (NSPoint)convertPoint:(NSPoint)point fromView:(nullable NSView*)view;
// The array is copied on assignment; single views are added and removed through addSubview: and
// removeFromSuperview.
@property(copy) NSArray<__kindof NSView*>* subviews;
- (void)removeFromSuperview;
- (BOOL)isDescendantOf:(NSView*)view;
// NO unless overridden: the origin is at the bottom left, with y growing upward.
@property(readonly, getter=isFlipped) BOOL flipped;
- (void)viewDidChangeEffectiveAppearance API_AVAILABLE(macos(10.14));
// Sizable bits combine: NSViewWidthSizable | NSViewHeightSizable = 2 | 16 = 18 makes the view
// follow its superview's size in both directions.
@property NSAutoresizingMaskOptions autoresizingMask;
@property(nullable, copy) NSString* toolTip;
- (void)setFrameOrigin:(NSPoint)newOrigin;
- (void)addSubview:(NSView*)view;
- (void)addSubview:(NSView*)view
        positioned:(NSWindowOrderingMode)place
        relativeTo:(nullable NSView*)otherView;
@end

// NSControl, NSButton, NSTextField
@interface NSControl : NSView
@property(copy) NSString* stringValue;
// Weak, like the other targets here; with a nil target, the action goes down the responder chain.
@property(nullable, weak) id target;
@property(nullable) SEL action;
- (NSInteger)sendActionOn:(NSEventMask)mask;
@end

@interface NSButton : NSControl
@property(copy) NSString* title;
@property(nullable, strong) NSImage* image;
@end

@interface NSTextField : NSControl
+ (instancetype)textFieldWithString:(NSString*)stringValue API_AVAILABLE(macos(10.12));
@end

// NSText: the responder-chain edit actions.
@interface NSText : NSView
- (void)cut:(nullable id)sender;
- (void)copy:(nullable id)sender;
- (void)paste:(nullable id)sender;
- (void)selectAll:(nullable id)sender;
@end

// NSWindow
typedef NS_OPTIONS(NSUInteger, NSWindowStyleMask) {
  // Style bits combine: titled, closable, miniaturizable and resizable together are 1 | 2 | 4 | 8
  // = 15. FullSizeContentView, bit 15 (32768), needs 10.10.
  NSWindowStyleMaskBorderless = 0,
  NSWindowStyleMaskTitled = 1 << 0,
  NSWindowStyleMaskClosable = 1 << 1,
  NSWindowStyleMaskMiniaturizable = 1 << 2,
  NSWindowStyleMaskResizable = 1 << 3,
  NSWindowStyleMaskFullSizeContentView API_AVAILABLE(macos(10.10)) = 1 << 15,
};

typedef NS_ENUM(NSUInteger, NSBackingStoreType) {
  NSBackingStoreRetained = 0,
  NSBackingStoreNonretained = 1,
  NSBackingStoreBuffered = 2,
};

typedef NS_ENUM(NSInteger, NSWindowTitleVisibility) {
  NSWindowTitleVisible = 0,
  NSWindowTitleHidden = 1,
} API_AVAILABLE(macos(10.10));

typedef NS_ENUM(NSUInteger, NSWindowButton) {
  // Indexes for standardWindowButton:, which returns nil when the window's style has no such
  // button.
  NSWindowCloseButton,
  NSWindowMiniaturizeButton,
  NSWindowZoomButton,
};

typedef NSInteger NSWindowLevel;
// The level of ordinary document windows; higher levels float above them.
static const NSWindowLevel NSNormalWindowLevel = 0;

typedef NS_ENUM(NSInteger, NSWindowToolbarStyle) {
  // Setting toolbarStyle needs macOS 11.
  NSWindowToolbarStyleAutomatic = 0,
  NSWindowToolbarStyleExpanded = 1,
  NSWindowToolbarStylePreference = 2,
  NSWindowToolbarStyleUnified = 3,
  NSWindowToolbarStyleUnifiedCompact = 4,
} API_AVAILABLE(macos(11.0));

// NSToolbar
typedef NSString* NSToolbarIdentifier;
@interface NSToolbar : NSObject
- (instancetype)initWithIdentifier:(NSToolbarIdentifier)identifier NS_DESIGNATED_INITIALIZER;
@end

@protocol NSWindowDelegate;

// Adopts NSAppearanceCustomization, so effectiveAppearance can be read from a window.
@interface NSWindow : NSResponder <NSAppearanceCustomization>
- (instancetype)initWithContentRect:(NSRect)contentRect
                          styleMask:(NSWindowStyleMask)style
                            backing:(NSBackingStoreType)backingStoreType
                              defer:(BOOL)flag;
@property(copy) NSString* title;
@property(readonly) NSPoint mouseLocationOutsideOfEventStream;
@property NSWindowTitleVisibility titleVisibility API_AVAILABLE(macos(10.10));
// With a transparent title bar, a hidden title and FullSizeContentView, content can extend under
// the title bar.
@property BOOL titlebarAppearsTransparent API_AVAILABLE(macos(10.10));
@property(nullable, strong) NSToolbar* toolbar;
@property NSWindowToolbarStyle toolbarStyle API_AVAILABLE(macos(11.0));
@property(nullable, weak) id<NSWindowDelegate> delegate;
@property(nullable, strong) __kindof NSView* contentView;
@property(readonly) NSRect frame;
@property NSSize contentMinSize;
@property(getter=isOpaque) BOOL opaque;
// null_resettable: assigning nil restores the default color, so reads never return nil.
@property(null_resettable, copy) NSColor* backgroundColor;
@property BOOL hasShadow;
@property(getter=isReleasedWhenClosed) BOOL releasedWhenClosed;
// Lets a drag anywhere on the window's background move the window.
@property(getter=isMovableByWindowBackground) BOOL movableByWindowBackground;
@property(nullable, readonly, strong) NSScreen* screen;
@property(readonly, getter=isKeyWindow) BOOL keyWindow;
@property(readonly, getter=isVisible) BOOL visible;
@property(readonly, getter=isZoomed) BOOL zoomed;
@property(readonly, getter=isMiniaturized) BOOL miniaturized;
@property NSWindowStyleMask styleMask;
@property NSWindowLevel level;
@property(readonly) CGFloat backingScaleFactor API_AVAILABLE(macos(10.7));
// nil when no sheet is shown; endSheet:returnCode: hands the code to the sheet's completion
// handler.
@property(nullable, readonly, strong) NSWindow* attachedSheet;
- (NSRect)contentRectForFrameRect:(NSRect)frameRect;
- (void)setFrameTopLeftPoint:(NSPoint)point;
- (nullable NSButton*)standardWindowButton:(NSWindowButton)b;
// makeFirstResponder: returns NO when either responder refuses the change.
@property(nullable, readonly, weak) NSResponder* firstResponder;
@property(nullable, weak) NSView* initialFirstResponder;
- (BOOL)makeFirstResponder:(nullable NSResponder*)responder;
- (void)makeKeyAndOrderFront:(nullable id)sender;
- (void)orderFront:(nullable id)sender;
- (void)close;
- (void)deminiaturize:(nullable id)sender;
- (void)zoom:(nullable id)sender;
- (void)performClose:(nullable id)sender;
- (void)performMiniaturize:(nullable id)sender;
- (void)performZoom:(nullable id)sender;
- (void)toggleFullScreen:(nullable id)sender API_AVAILABLE(macos(10.7));
- (void)performWindowDragWithEvent:(NSEvent*)event API_AVAILABLE(macos(10.11));
- (void)endSheet:(NSWindow*)sheetWindow
      returnCode:(NSModalResponse)returnCode API_AVAILABLE(macos(10.9));
@end

APPKIT_EXTERN NSNotificationName const NSWindowDidMiniaturizeNotification;
APPKIT_EXTERN NSNotificationName const NSWindowDidDeminiaturizeNotification;

@protocol NSWindowDelegate <NSObject>
@optional
- (BOOL)windowShouldClose:(NSWindow*)sender;
- (void)windowWillClose:(NSNotification*)notification;
- (void)windowDidResize:(NSNotification*)notification;
- (void)windowDidEnterFullScreen:(NSNotification*)notification API_AVAILABLE(macos(10.7));
- (void)windowDidExitFullScreen:(NSNotification*)notification API_AVAILABLE(macos(10.7));
@end

// NSMenu
typedef NSInteger NSControlStateValue;
// States for NSMenuItem.state; On shows a check mark.
static const NSControlStateValue NSControlStateValueOff = 0;
static const NSControlStateValue NSControlStateValueOn = 1;

@interface NSMenu : NSObject <NSCopying>
- (instancetype)initWithTitle:(NSString*)title NS_DESIGNATED_INITIALIZER;
- (void)addItem:(NSMenuItem*)newItem;
@property(copy) NSArray<NSMenuItem*>* itemArray;
// With YES, the menu enables items through validation; NO leaves each item's enabled flag as it
// was set.
@property BOOL autoenablesItems;
- (BOOL)popUpMenuPositioningItem:(nullable NSMenuItem*)item
                      atLocation:(NSPoint)location
                          inView:(nullable NSView*)view API_AVAILABLE(macos(10.6));
- (void)cancelTracking API_AVAILABLE(macos(10.5));
@end

@interface NSMenuItem : NSObject <NSCopying>
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)string
                       action:(nullable SEL)selector
                keyEquivalent:(NSString*)charCode NS_DESIGNATED_INITIALIZER;
@property(nullable, strong) NSMenu* submenu;
@property(nullable, weak) id target;
@property(nullable, strong) id representedObject;
// Takes the NSEventModifierFlags above, e.g. NSEventModifierFlagCommand alone for a Command
// shortcut.
@property NSEventModifierFlags keyEquivalentModifierMask;
@property(getter=isEnabled) BOOL enabled;
@property NSInteger tag;
@property(nullable, strong) NSImage* image;
@property NSControlStateValue state;
@property(getter=isHidden) BOOL hidden API_AVAILABLE(macos(10.5));
// Needs 10.13; lets a hidden item's shortcut still fire.
@property BOOL allowsKeyEquivalentWhenHidden API_AVAILABLE(macos(10.13));
@end

// NSAlert
static const NSModalResponse NSAlertFirstButtonReturn = 1000;

@interface NSAlert : NSObject
@property(copy) NSString* messageText;
// After setting an accessory view, layout arranges the alert before it is shown.
@property(nullable, strong) NSView* accessoryView;
@property(readonly, strong) NSWindow* window;
- (NSButton*)addButtonWithTitle:(NSString*)title;
- (void)beginSheetModalForWindow:(NSWindow*)sheetWindow
               completionHandler:(void (^_Nullable)(NSModalResponse returnCode))handler
    API_AVAILABLE(macos(10.9));
- (void)layout;
@end

// NSSavePanel, NSOpenPanel
@class UTType;

@interface NSSavePanel : NSWindow
+ (NSSavePanel*)savePanel;
// nil until the user has chosen a location.
@property(nullable, readonly, copy) NSURL* URL;
@property(null_resettable, copy) NSString* message;
// Takes UTType values, declared forward above, and needs macOS 11.
@property(copy) NSArray<UTType*>* allowedContentTypes API_AVAILABLE(macos(11.0));
- (void)beginSheetModalForWindow:(NSWindow*)window
               completionHandler:(void (^)(NSModalResponse result))handler
    API_AVAILABLE(macos(10.6));
- (void)cancel:(nullable id)sender;
@end

@interface NSOpenPanel : NSSavePanel
+ (NSOpenPanel*)openPanel;
// Each chosen item; there is more than one only when allowsMultipleSelection is YES.
@property(readonly) NSArray<NSURL*>* URLs;
@property BOOL canChooseFiles;
@property BOOL canChooseDirectories;
@property BOOL allowsMultipleSelection;
@end

// NSVisualEffectView
typedef NS_ENUM(NSInteger, NSVisualEffectMaterial) {
  // AppearanceBased is deprecated from 10.14 in favour of semantic materials such as HUDWindow
  // (13).
  NSVisualEffectMaterialAppearanceBased API_DEPRECATED("Choose a semantic material.",
                                                       macos(10.10, 10.14)) = 0,
  NSVisualEffectMaterialHUDWindow API_AVAILABLE(macos(10.14)) = 13,
} API_AVAILABLE(macos(10.10));

typedef NS_ENUM(NSInteger, NSVisualEffectBlendingMode) {
  // BehindWindow blurs what lies behind the window; WithinWindow blurs the window's own content
  // beneath the view.
  NSVisualEffectBlendingModeBehindWindow,
  NSVisualEffectBlendingModeWithinWindow,
} API_AVAILABLE(macos(10.10));

typedef NS_ENUM(NSInteger, NSVisualEffectState) {
  // FollowsWindowActiveState dims the effect while the window is inactive; the other two states
  // fix it either way.
  NSVisualEffectStateFollowsWindowActiveState,
  NSVisualEffectStateActive,
  NSVisualEffectStateInactive,
} API_AVAILABLE(macos(10.10));

API_AVAILABLE(macos(10.10))
@interface NSVisualEffectView : NSView
@property NSVisualEffectMaterial material;
@property NSVisualEffectBlendingMode blendingMode;
@property NSVisualEffectState state;
@end

// NSGlassEffectView
typedef NS_ENUM(NSInteger, NSGlassEffectViewStyle) {
  NSGlassEffectViewStyleRegular,
  NSGlassEffectViewStyleClear,
} API_AVAILABLE(macos(26.0));

// Exists only from macOS 26, so builds for earlier targets guard each use with @available.
API_AVAILABLE(macos(26.0))
@interface NSGlassEffectView : NSView
@property(nullable, strong) NSView* contentView;
@property CGFloat cornerRadius;
@property(nullable, copy) NSColor* tintColor;
@property NSGlassEffectViewStyle style;
@end

// NSImage, NSBitmapImageRep, NSColorSpace
typedef NSString* NSColorSpaceName;
// The colour space name passed to initWithBitmapDataPlanes:.
APPKIT_EXTERN NSColorSpaceName const NSDeviceRGBColorSpace;

@interface NSColorSpace : NSObject
@property(class, readonly, strong) NSColorSpace* sRGBColorSpace API_AVAILABLE(macos(10.5));
@end

typedef NS_OPTIONS(NSUInteger, NSBitmapFormat) {
  // Flags combine: alpha first and non-premultiplied together are 1 | 2 = 3, while 0 means alpha
  // last and premultiplied.
  NSBitmapFormatAlphaFirst = 1 << 0,
  NSBitmapFormatAlphaNonpremultiplied = 1 << 1,
};

@interface NSImageRep : NSObject <NSCopying>
@end

@interface NSBitmapImageRep : NSImageRep
- (nullable instancetype)initWithBitmapDataPlanes:(unsigned char* _Nullable* _Nullable)planes
                                       pixelsWide:(NSInteger)width
                                       pixelsHigh:(NSInteger)height
                                    bitsPerSample:(NSInteger)bps
                                  samplesPerPixel:(NSInteger)spp
                                         hasAlpha:(BOOL)alpha
                                         isPlanar:(BOOL)isPlanar
                                   colorSpaceName:(NSColorSpaceName)colorSpaceName
                                     bitmapFormat:(NSBitmapFormat)bitmapFormat
                                      bytesPerRow:(NSInteger)rBytes
                                     bitsPerPixel:(NSInteger)pBits;
// With NULL planes, the initializer allocates the pixel buffer itself, and bitmapData then returns
// it. E.g. 16 pixels wide with 4 samples of 8 bits gives bitsPerPixel 32 and bytesPerRow 64.
@property(nullable, readonly) unsigned char* bitmapData NS_RETURNS_INNER_POINTER;
- (nullable NSBitmapImageRep*)bitmapImageRepByRetaggingWithColorSpace:(NSColorSpace*)newSpace
    API_AVAILABLE(macos(10.6));
@end

@interface NSImage : NSObject <NSCopying>
- (instancetype)initWithSize:(NSSize)size NS_DESIGNATED_INITIALIZER;
- (void)addRepresentation:(NSImageRep*)imageRep;
// Apple declares these as the property `template`, a keyword in
// Objective-C++: the accessors are what C++ code can name.
- (BOOL)isTemplate;
- (void)setTemplate:(BOOL)isTemplate;
@end

// NSStatusBar, NSStatusItem
static const CGFloat NSVariableStatusItemLength = -1;

// The button the status bar shows for an item, reached through NSStatusItem.button.
@interface NSStatusBarButton : NSButton
@end

@interface NSStatusItem : NSObject
@property(nullable, readonly, strong) NSStatusBarButton* button API_AVAILABLE(macos(10.10));
// A menu set here opens when the item is clicked.
@property(nullable, strong) NSMenu* menu;
@property(getter=isVisible) BOOL visible API_AVAILABLE(macos(10.12));
@end

@interface NSStatusBar : NSObject
@property(class, readonly, strong) NSStatusBar* systemStatusBar;
- (NSStatusItem*)statusItemWithLength:(CGFloat)length;
- (void)removeStatusItem:(NSStatusItem*)item;
@end

NS_ASSUME_NONNULL_END
