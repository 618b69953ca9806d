/*
 * Declares the part of libdispatch the program uses, with queues and sources typed as Objective-C
 * objects so that ARC manages them. Work goes to a queue as a plain function plus a context
 * pointer. A signal source is made with dispatch_source_create and DISPATCH_SOURCE_TYPE_SIGNAL,
 * given a handler block, then started with dispatch_resume, because sources begin suspended;
 * dispatch_source_cancel stops its delivery.
 */
#pragma once

#include <objc/NSObject.h>
#include <os/availability.h>
#include <stdint.h>

// Dispatch objects are Objective-C objects under ARC.
@protocol OS_dispatch_object <NSObject>
@end
@protocol OS_dispatch_queue <OS_dispatch_object>
@end
@protocol OS_dispatch_queue_main <OS_dispatch_queue>
@end
@protocol OS_dispatch_source <OS_dispatch_object>
@end

typedef NSObject<OS_dispatch_object>* dispatch_object_t;
typedef NSObject<OS_dispatch_queue>* dispatch_queue_t;
typedef NSObject<OS_dispatch_queue_main>* dispatch_queue_main_t;
typedef NSObject<OS_dispatch_source>* dispatch_source_t;
typedef void (*dispatch_function_t)(void* _Nullable);
typedef void (^dispatch_block_t)(void);
typedef const struct dispatch_source_type_s* dispatch_source_type_t;

extern "C" {

#pragma clang assume_nonnull begin

extern struct dispatch_queue_s _dispatch_main_q;
extern const struct dispatch_source_type_s _dispatch_source_type_signal;

// Sources take the address of a type object, not a value.
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)

API_AVAILABLE(macos(10.6))
static inline dispatch_queue_main_t dispatch_get_main_queue(void) {
  // __bridge casts the global's address without moving ownership, so ARC neither retains nor
  // releases the main queue here.
  return (__bridge dispatch_queue_main_t)(void*)&_dispatch_main_q;
}

API_AVAILABLE(macos(10.6))
void dispatch_async_f(dispatch_queue_t queue, void* _Nullable context, dispatch_function_t work);

API_AVAILABLE(macos(10.6))
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle,
                                         uintptr_t mask, dispatch_queue_t _Nullable queue);

API_AVAILABLE(macos(10.6))
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t _Nullable handler);

API_AVAILABLE(macos(10.6))
void dispatch_source_cancel(dispatch_source_t source);

API_AVAILABLE(macos(10.6))
void dispatch_resume(dispatch_object_t object);

#pragma clang assume_nonnull end
}
