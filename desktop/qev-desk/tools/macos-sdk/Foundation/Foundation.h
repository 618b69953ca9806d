/*
 * Declares the Foundation types, macros and constants that the other headers build on: Objective-C
 * interfaces for strings, numbers, collections, URLs, HTTP responses, authentication challenges,
 * notifications and bundles. NS_ENUM and NS_OPTIONS give enums a fixed integer type. The NS
 * geometry types are the CoreGraphics structs under other names. Everything between
 * NS_ASSUME_NONNULL_BEGIN and END treats unannotated pointers as non-null, and FOUNDATION_EXPORT
 * uses extern "C", so the file compiles only as Objective-C++.
 */
#pragma once

#include <CoreGraphics/CoreGraphics.h>
#include <objc/NSObject.h>
#include <objc/objc.h>
#include <os/availability.h>
#include <stddef.h>
#include <stdint.h>

// NSObjCRuntime
#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define __NS_ENUM_ATTRIBUTES __attribute__((enum_extensibility(open)))
#define __NS_ANON_ENUM(_type) enum __NS_ENUM_ATTRIBUTES : _type
#define __NS_NAMED_ENUM(_type, _name)                    \
  typedef enum __NS_ENUM_ATTRIBUTES _name : _type _name; \
  enum __NS_ENUM_ATTRIBUTES _name : _type
#define __NS_ENUM_GET(_1, _2, NAME, ...) NAME
// The argument count picks the macro. NS_ENUM(NSInteger, Foo) expands to __NS_ENUM_GET(NSInteger,
// Foo, __NS_NAMED_ENUM, __NS_ANON_ENUM, ), whose third argument is __NS_NAMED_ENUM.
// NS_ENUM(NSStringEncoding) shifts everything by one, so the third argument is __NS_ANON_ENUM.
#define NS_ENUM(...) __NS_ENUM_GET(__VA_ARGS__, __NS_NAMED_ENUM, __NS_ANON_ENUM, )(__VA_ARGS__)
// The name is the plain integer type and the flag enum only supplies constants of it, so or-ing
// two flags still yields that type rather than an int.
#define NS_OPTIONS(_type, _name) \
  typedef _type _name;           \
  enum __attribute__((flag_enum, enum_extensibility(open))) : _name
// Tells ARC that the result points into the receiver's storage, so the receiver is kept alive as
// long as the pointer may be used.
#define NS_RETURNS_INNER_POINTER __attribute__((objc_returns_inner_pointer))
// Clang warns when a subclass initializer does not end up calling this one.
#define NS_DESIGNATED_INITIALIZER __attribute__((objc_designated_initializer))
#define FOUNDATION_EXPORT extern "C"

NS_ASSUME_NONNULL_BEGIN

@class NSString, NSArray<ObjectType>, NSDictionary<KeyType, ObjectType>, NSError;

FOUNDATION_EXPORT SEL NSSelectorFromString(NSString* aSelectorName);

@protocol NSCopying
- (id)copyWithZone:(nullable struct _NSZone*)zone;
@end

@protocol NSMutableCopying
- (id)mutableCopyWithZone:(nullable struct _NSZone*)zone;
@end

// NSGeometry
typedef CGPoint NSPoint;
// These are the CoreGraphics structs themselves, so an NSRect can go wherever a CGRect is expected
// with no conversion.
typedef CGSize NSSize;
typedef CGRect NSRect;

static inline NSPoint NSMakePoint(CGFloat x, CGFloat y) {
  NSPoint point = {x, y};
  return point;
}
static inline NSSize NSMakeSize(CGFloat w, CGFloat h) {
  NSSize size = {w, h};
  return size;
}
// Fills origin first, then size: NSMakeRect(0, 0, 800, 600) gives origin {0, 0} and size {800,
// 600}.
static inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  NSRect rect = {{x, y}, {w, h}};
  return rect;
}
FOUNDATION_EXPORT const NSPoint NSZeroPoint;
FOUNDATION_EXPORT const NSRect NSZeroRect;

// NSString
typedef unsigned short unichar;
typedef NSUInteger NSStringEncoding;
// Anonymous enum with the underlying type NSStringEncoding, picked by the one-argument form of
// NS_ENUM.
NS_ENUM(NSStringEncoding){
    NSUTF8StringEncoding = 4,
};

@interface NSString : NSObject <NSCopying, NSMutableCopying>
@property(readonly) NSUInteger length;
+ (instancetype)stringWithCharacters:(const unichar*)characters length:(NSUInteger)length;
- (BOOL)isEqualToString:(NSString*)aString;
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)len
                              encoding:(NSStringEncoding)encoding;
// The returned bytes belong to the string and are valid only as long as it lives; copy them to
// keep them longer.
@property(nullable, readonly) const char* UTF8String NS_RETURNS_INNER_POINTER;
@end

// NSValue
@interface NSNumber : NSObject <NSCopying>
+ (NSNumber*)numberWithDouble:(double)value;
+ (NSNumber*)numberWithBool:(BOOL)value;
@end

// NSArray
@interface NSArray<__covariant ObjectType> : NSObject <NSCopying, NSMutableCopying>
@property(readonly) NSUInteger count;
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects count:(NSUInteger)cnt;
// Returns nil for an empty array, where the subscript below would raise.
@property(nullable, nonatomic, readonly) ObjectType firstObject API_AVAILABLE(macos(10.6));
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)idx API_AVAILABLE(macos(10.8));
@end

// NSSet
@interface NSSet<__covariant ObjectType> : NSObject <NSCopying, NSMutableCopying>
+ (instancetype)setWithArray:(NSArray<ObjectType>*)array;
@end

// NSDate
@interface NSDate : NSObject <NSCopying>
@property(class, readonly, copy) NSDate* distantPast;
@end

// NSDictionary
@interface NSDictionary<__covariant KeyType, __covariant ObjectType>
    : NSObject <NSCopying, NSMutableCopying>
+ (instancetype)dictionary;
+ (instancetype)dictionaryWithObjects:(const ObjectType _Nonnull[_Nullable])objects
                              forKeys:(const KeyType<NSCopying> _Nonnull[_Nullable])keys
                                count:(NSUInteger)cnt;
@end

@interface NSMutableDictionary<KeyType, ObjectType> : NSDictionary <KeyType, ObjectType>
- (void)setObject:(nullable ObjectType)obj
    forKeyedSubscript:(KeyType<NSCopying>)key API_AVAILABLE(macos(10.8));
@end

// NSKeyValueCoding
@interface NSObject (NSKeyValueCoding)
- (void)setValue:(nullable id)value forKey:(NSString*)key;
@end

// NSData
@interface NSData : NSObject <NSCopying, NSMutableCopying>
+ (instancetype)dataWithBytes:(nullable const void*)bytes length:(NSUInteger)length;
@end

// NSError
@interface NSError : NSObject <NSCopying>
@end

// NSThread
@interface NSThread : NSObject
@property(class, readonly) BOOL isMainThread API_AVAILABLE(macos(10.5));
@end

// NSNotification, NSNotificationCenter, NSOperationQueue
typedef NSString* NSNotificationName;

@interface NSNotification : NSObject <NSCopying>
@end

@interface NSOperationQueue : NSObject
@property(class, readonly, strong) NSOperationQueue* mainQueue API_AVAILABLE(macos(10.6));
@end

@interface NSNotificationCenter : NSObject
@property(class, readonly, strong) NSNotificationCenter* defaultCenter;
- (id<NSObject>)addObserverForName:(nullable NSNotificationName)name
                            object:(nullable id)obj
                             queue:(nullable NSOperationQueue*)queue
                        usingBlock:(void (^)(NSNotification* notification))block
    API_AVAILABLE(macos(10.6));
- (void)removeObserver:(id)observer;
@end

// NSBundle
@interface NSBundle : NSObject
+ (nullable NSBundle*)bundleWithIdentifier:(NSString*)identifier;
- (nullable id)objectForInfoDictionaryKey:(NSString*)key;
@end

// NSURL
@interface NSURL : NSObject <NSCopying>
+ (nullable instancetype)URLWithString:(NSString*)URLString;
@property(nullable, readonly, copy) NSString* absoluteString;
@property(nullable, readonly, copy) NSString* path;
@end

@interface NSURLComponents : NSObject <NSCopying>
+ (nullable instancetype)componentsWithURL:(NSURL*)url
                   resolvingAgainstBaseURL:(BOOL)resolve API_AVAILABLE(macos(10.9));
// Keeps %XX escapes where path decodes them: for "/a%20b", path is "/a b" and this is "/a%20b".
@property(nullable, copy) NSString* percentEncodedPath API_AVAILABLE(macos(10.9));
@end

// NSURLRequest
@interface NSURLRequest : NSObject <NSCopying, NSMutableCopying>
+ (instancetype)requestWithURL:(NSURL*)URL;
@property(nullable, readonly, copy) NSURL* URL;
@end

// NSURLResponse
@interface NSURLResponse : NSObject <NSCopying>
@end

@interface NSHTTPURLResponse : NSURLResponse
- (nullable instancetype)initWithURL:(NSURL*)url
                          statusCode:(NSInteger)statusCode
                         HTTPVersion:(nullable NSString*)HTTPVersion
                        headerFields:(nullable NSDictionary<NSString*, NSString*>*)headerFields
    API_AVAILABLE(macos(10.7));
- (nullable NSString*)valueForHTTPHeaderField:(NSString*)field API_AVAILABLE(macos(10.15));
@end

// NSURLProtectionSpace, NSURLAuthenticationChallenge, NSURLCredential
API_AVAILABLE(macos(10.2))
@interface NSURLProtectionSpace : NSObject <NSCopying>
@property(readonly, copy) NSString* host;
@property(readonly) NSInteger port;
@property(nullable, readonly, copy) NSString* protocol;
// Equals NSURLAuthenticationMethodServerTrust when the challenge is about the server's TLS
// certificate.
@property(readonly, copy) NSString* authenticationMethod;
@end

FOUNDATION_EXPORT NSString* const NSURLAuthenticationMethodServerTrust API_AVAILABLE(macos(10.6));

API_AVAILABLE(macos(10.2))
@interface NSURLAuthenticationChallenge : NSObject
@property(readonly, copy) NSURLProtectionSpace* protectionSpace;
@end

API_AVAILABLE(macos(10.2))
@interface NSURLCredential : NSObject <NSCopying>
@end

typedef NS_ENUM(NSInteger, NSURLSessionAuthChallengeDisposition) {
  // The completion handler of an authentication challenge takes one of these. Only UseCredential
  // uses the credential passed with it; the other three ignore it.
  NSURLSessionAuthChallengeUseCredential = 0,
  NSURLSessionAuthChallengePerformDefaultHandling = 1,
  NSURLSessionAuthChallengeCancelAuthenticationChallenge = 2,
  NSURLSessionAuthChallengeRejectProtectionSpace = 3,
} API_AVAILABLE(macos(10.9));

NS_ASSUME_NONNULL_END
