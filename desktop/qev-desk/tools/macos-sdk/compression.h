#pragma once

// Apple's Compression library (libcompression), as much of it as decoding a
// Brotli stream needs.
#include <stddef.h>
#include <stdint.h>

#include <Availability.h>

extern "C" {

typedef enum {
  COMPRESSION_LZ4 = 0x100,
  COMPRESSION_ZLIB = 0x205,
  COMPRESSION_LZMA = 0x306,
  COMPRESSION_LZ4_RAW = 0x101,
  COMPRESSION_BROTLI = 0xB02,
  COMPRESSION_LZFSE = 0x801,
} compression_algorithm;

typedef enum {
  COMPRESSION_STREAM_ENCODE = 0,
  COMPRESSION_STREAM_DECODE = 1,
} compression_stream_operation;

typedef enum {
  COMPRESSION_STREAM_FINALIZE = 0x0001,
} compression_stream_flags;

typedef enum {
  COMPRESSION_STATUS_OK = 0,
  COMPRESSION_STATUS_ERROR = -1,
  COMPRESSION_STATUS_END = 1,
} compression_status;

// The caller moves dst_ptr/src_ptr and the sizes; the library keeps its state.
typedef struct {
  uint8_t* dst_ptr;
  size_t dst_size;
  const uint8_t* src_ptr;
  size_t src_size;
  void* _Nullable state;
} compression_stream;

compression_status compression_stream_init(compression_stream* stream,
                                           compression_stream_operation operation,
                                           compression_algorithm algorithm)
    __attribute__((availability(macos, introduced = 10.11)));
// flags: COMPRESSION_STREAM_FINALIZE once no more input follows, else 0.
compression_status compression_stream_process(compression_stream* stream, int flags)
    __attribute__((availability(macos, introduced = 10.11)));
compression_status compression_stream_destroy(compression_stream* stream)
    __attribute__((availability(macos, introduced = 10.11)));
}
