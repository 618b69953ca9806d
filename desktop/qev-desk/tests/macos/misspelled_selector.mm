// Fixture for the check's self-test: the selector below is misspelled on
// purpose (AppKit's is hideOtherApplications:), and the check must say so.
#import <AppKit/AppKit.h>

NSMenuItem* hide_others_item() {
  return [[NSMenuItem alloc] initWithTitle:@"Hide Others"
                                    action:@selector(hideOtherApplication:)
                             keyEquivalent:@"h"];
}
